#pragma once
// Views that exist only to exercise the UI runtime in the real window.

#include "platform/dispatcher.h"
#include "platform/services.h"
#include "ui/element.h"
#include "ui/runtime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelvo::testviews {

struct ViewContext {
    platform::Dispatcher& dispatcher;
    std::function<void()> invalidate;        // the state changed: render again
    std::vector<std::string> args;           // the program's remaining arguments
    platform::Services* services = nullptr;  // the window's platform, when there is one
};

class TestView {
public:
    virtual ~TestView() = default;
    virtual ui::NodePtr render() = 0;
    // Called once the runtime showing the view exists.
    virtual void attach(ui::Runtime&) {}
};

std::unique_ptr<TestView> makeListView(ViewContext& cx);
std::unique_ptr<TestView> makeInputView(ViewContext& cx);
std::unique_ptr<TestView> makeEscapeView(ViewContext& cx);
// A subtitle-like table of --rows N lines (5000 by default); --timings FILE
// writes first-paint and keystroke-to-paint times there when the program ends.
std::unique_ptr<TestView> makeSubtitleTableView(ViewContext& cx);
// The interface kit and the window shell: title bar, selects, toasts,
// copying, the directory picker, downloads, dropped files.
std::unique_ptr<TestView> makeKitView(ViewContext& cx);

}  // namespace qelvo::testviews
