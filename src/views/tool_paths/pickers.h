#pragma once
// The system's directory and file choosers for a view. A path chosen after
// the view was discarded goes nowhere; one chosen while it is shown reaches
// `chosen` and the view is drawn again. A cancelled or failed chooser changes
// nothing and shows nothing.

#include "platform/dialogs.h"
#include "platform/lifetime_guard.h"

#include <functional>
#include <string>
#include <string_view>

namespace qelvo::views {

enum class PathKind { Directory, File };

class Pickers {
public:
    using Chosen = std::function<void(const std::string& path)>;

    // `redraw` renders the view again (ViewContext::invalidate).
    Pickers(platform::Dialogs& dialogs, std::function<void()> redraw)
        : dialogs_(dialogs), redraw_(std::move(redraw)) {}
    Pickers(const Pickers&) = delete;
    Pickers& operator=(const Pickers&) = delete;

    void pick(PathKind kind, std::string_view title, std::string_view defaultPath, Chosen chosen);

private:
    platform::Dialogs& dialogs_;
    std::function<void()> redraw_;
    platform::LifetimeGuard guard_;  // last: ends first
};

}  // namespace qelvo::views
