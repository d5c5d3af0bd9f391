#pragma once
// The operations the interface may ask of the program's one window. All run
// on the UI thread; a request the window manager ignores simply has no effect.

#include "subscription.h"

#include <functional>
#include <optional>

namespace qelvo::platform {

class Window {
public:
    virtual ~Window() = default;
    virtual void minimize() = 0;
    virtual void toggleMaximize() = 0;
    // Closing the window ends the program.
    virtual void close() = 0;
    // Starts moving the window with the pointer, whose button is held.
    virtual void startDrag() = 0;
    // Nothing when the state cannot be told.
    virtual std::optional<bool> isMaximized() const = 0;
    // `listener` runs after every change of the window's size or maximised
    // state, until the subscription is dropped.
    virtual Subscription onResize(std::function<void()> listener) = 0;
};

}  // namespace qelvo::platform
