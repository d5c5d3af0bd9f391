/*
 * Checks the title bar against a fake window that logs calls and can be resized by the test.
 * Control runs both ways: events fired on the rendered nodes must reach the window, and a resize
 * must make the bar query the state again and request a redraw only if it changed. The bar's
 * subscription must end with the bar.
 */
#include "ui/kit/title_bar.h"
#include "tree.h"

#include <gtest/gtest.h>

using namespace qelvo;
using namespace qelvo::ui;
using namespace qelvo::ui::kit;
namespace kittest = qelvo::kittest;

namespace {

struct FakeWindow : platform::Window {
    // Empty stands for a query that failed, which is different from a window that is not
    // maximized.
    std::optional<bool> maximized = false;
    std::vector<std::string> calls;
    std::function<void()> listener;
    int subscribed = 0;

    void minimize() override { calls.push_back("minimize"); }
    void toggleMaximize() override { calls.push_back("toggleMaximize"); }
    void close() override { calls.push_back("close"); }
    void startDrag() override { calls.push_back("startDrag"); }
    std::optional<bool> isMaximized() const override { return maximized; }
    platform::Subscription onResize(std::function<void()> l) override {
        listener = std::move(l);
        ++subscribed;
        // Ending the subscription clears the listener and lowers the count. The callback points
        // back to this window, so the window has to outlive the bar.
        return platform::Subscription([this] {
            listener = nullptr;
            --subscribed;
        });
    }
    void resized(std::optional<bool> now) {
        // The new state is stored before the listener runs, because the listener asks for it
        // through isMaximized().
        maximized = now;
        if (listener) listener();
    }
};

NodePtr button(const NodePtr& bar, const std::string& label) {
    auto found = kittest::findAll(bar, [&](const Node& n) {
        return n.tag == "button" && n.attr("title") && *n.attr("title") == label;
    });
    // Null for no match and also for several, so a duplicated button fails the test too.
    return found.size() == 1 ? found[0] : nullptr;
}

void fire(const NodePtr& node, const std::string& type) {
    // A failed ASSERT only leaves this helper; the calling test goes on with its next line.
    ASSERT_NE(node, nullptr);
    const Handler* h = node->handler(type);
    ASSERT_NE(h, nullptr) << type;
    Event e;
    e.type = type;
    (*h)(e);
}

}  // namespace

TEST(TitleBar, MiddleButtonFollowsTheWindowStateAlsoWhenChangedElsewhere) {
    FakeWindow window;
    window.maximized = true;
    int redraws = 0;
    // Held by pointer so that the bar can be destroyed halfway through the test, while the window
    // lives on.
    auto bar = std::make_unique<TitleBar>(&window, [&] { ++redraws; });
    EXPECT_TRUE(bar->maximized());
    EXPECT_NE(button(bar->render(), "还原"), nullptr);
    EXPECT_EQ(button(bar->render(), "最大化"), nullptr);

    window.resized(false);  // restored by the window manager, not by the bar
    EXPECT_FALSE(bar->maximized());
    EXPECT_EQ(redraws, 1);
    NodePtr maximize = button(bar->render(), "最大化");
    ASSERT_NE(maximize, nullptr);
    EXPECT_EQ(*maximize->attr("aria-label"), "最大化");

    window.resized(std::nullopt);  // a failed query changes nothing
    EXPECT_FALSE(bar->maximized());
    window.resized(false);  // a resize without a state change draws nothing again
    // Still 1 after two more resizes: the failed query kept the old state, and the second reported
    // the state already known.
    EXPECT_EQ(redraws, 1);

    bar.reset();
    EXPECT_EQ(window.subscribed, 0);
    window.resized(true);  // no one left to call
}

TEST(TitleBar, ButtonsAndDragRegionCallTheWindow) {
    FakeWindow window;
    TitleBar bar(&window, nullptr);
    NodePtr root = bar.render();
    fire(button(root, "最小化"), "click");
    fire(button(root, "最大化"), "click");
    fire(button(root, "关闭"), "click");
    fire(root, "window-drag");
    fire(root, "window-toggle");
    // Compares the whole log, so a missing, doubled or misdirected call shows up as well as a
    // wrong order.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "toggleMaximize", "close", "startDrag",
                                                      "toggleMaximize"}));
    EXPECT_TRUE(kittest::hasClass(*button(root, "关闭"), "close"));
    // The bar and its brand are the drag region, the buttons are not.
    auto regions =
        kittest::findAll(root, [](const Node& n) { return n.attr("data-drag-region") != nullptr; });
    // The search yields the outer bar before the brand inside it, which the two index checks rely
    // on.
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_TRUE(kittest::hasClass(*regions[0], "titlebar"));
    EXPECT_TRUE(kittest::hasClass(*regions[1], "titlebar-brand"));
    EXPECT_EQ(kittest::textOf(kittest::byClass(root, "titlebar-name").at(0)), "QELVO Tools");
    EXPECT_EQ(kittest::textOf(kittest::byClass(root, "titlebar-sub").at(0)), "Tarnel·字幕协同工作台");
}

// With a null window the bar counts as not maximized but still renders with its handlers. The last
// two events have no result to compare; the test passes if they return without touching the
// window.
TEST(TitleBar, WithoutAWindowModuleButtonsDoNothing) {
    TitleBar bar(nullptr, nullptr);
    EXPECT_FALSE(bar.maximized());
    NodePtr root = bar.render();
    fire(button(root, "关闭"), "click");
    fire(root, "window-drag");
}
