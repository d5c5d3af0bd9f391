#pragma once
// The window's own title bar, drawn by the page since the window has no
// system frame: brand, drag region, and the minimise, maximise/restore and
// close buttons. It shows only when the document root has `is-desktop`.

#include "platform/subscription.h"
#include "platform/window.h"
#include "ui/element.h"

#include <functional>

namespace qelvo::ui::kit {

class TitleBar {
public:
    // `window` may be null (no window operations): the buttons then do
    // nothing. `changed` runs when the bar must be drawn again. The window
    // must outlive the bar.
    TitleBar(platform::Window* window, std::function<void()> changed);
    TitleBar(const TitleBar&) = delete;
    TitleBar& operator=(const TitleBar&) = delete;

    // Whether the window was maximised when last asked.
    bool maximized() const { return maximized_; }
    NodePtr render() const;

private:
    void refresh();

    platform::Window* window_;
    std::function<void()> changed_;
    bool maximized_ = false;
    platform::Subscription resized_;
};

}  // namespace qelvo::ui::kit
