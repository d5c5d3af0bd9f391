/*
 * Drives a ToastList through a virtual clock, so lifetimes of several seconds are checked to the
 * millisecond without waiting. Each test raises toasts, moves the dispatcher forward or clicks a
 * rendered button, then compares what the list holds or renders, how often it asked for a redraw,
 * or whether timers remain. The fixture owns the clock, the redraw counter and one list; tests
 * that need a list of their own build it on the same clock.
 */
#include "ui/kit/toasts.h"
#include "tree.h"
#include "virtual_time_dispatcher.h"

#include <gtest/gtest.h>

using namespace qelvo::ui;
using namespace qelvo::ui::kit;
namespace kittest = qelvo::kittest;
using namespace std::chrono_literals;
using qelvo::platform::VirtualTimeDispatcher;

namespace {

std::vector<std::string> titles(const ToastList& list) {
    std::vector<std::string> out;
    for (const auto& t : list.toasts()) out.push_back(t.title);
    return out;
}

struct ToastsTest : ::testing::Test {
    VirtualTimeDispatcher dispatcher;
    int redraws = 0;
    // Members are built top down and destroyed bottom up, so the list must stay below the
    // dispatcher and the counter it refers to.
    ToastList toasts{dispatcher, [this] { ++redraws; }};
};

}  // namespace

TEST_F(ToastsTest, FourWithinOneSecondShowTheNewestThreeEachForItsOwnLifetime) {
    for (int i = 1; i <= 4; ++i) {
        toasts.showToast("t" + std::to_string(i));
        dispatcher.advance(250ms);
    }
    EXPECT_EQ(titles(toasts), (std::vector<std::string>{"t2", "t3", "t4"}));
    // Raising t4 pushes t1 out in the same call, and the two changes count as one redraw.
    EXPECT_EQ(redraws, 4);
    // t2 was raised at 250 ms, t3 at 500, t4 at 750; it is now 1000.
    dispatcher.advance(3049ms);
    // t2 lives from 250 to 4050 ms, a lifetime of 3800; the clock stands at 4049 here, its last
    // millisecond.
    EXPECT_EQ(titles(toasts), (std::vector<std::string>{"t2", "t3", "t4"}));
    dispatcher.advance(1ms);
    EXPECT_EQ(titles(toasts), (std::vector<std::string>{"t3", "t4"}));
    dispatcher.advance(250ms);
    EXPECT_EQ(titles(toasts), (std::vector<std::string>{"t4"}));
    dispatcher.advance(250ms);
    EXPECT_TRUE(toasts.toasts().empty());
    // Four raises and three expiries make seven; the moment t1 would have expired, 3800 ms, passed
    // during the long advance without a redraw.
    EXPECT_EQ(redraws, 7);
    EXPECT_FALSE(dispatcher.hasPendingTimers());
}

TEST_F(ToastsTest, IdsCountUpAndEqualToastsAreNotMerged) {
    toasts.showToast("已复制");
    toasts.showToast("已复制");
    auto shown = toasts.toasts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, 1u);
    EXPECT_EQ(shown[1].id, 2u);
    EXPECT_EQ(shown[0].kind, ToastKind::Ok);
}

TEST_F(ToastsTest, LayerIsAlwaysAPoliteLiveRegionAndEmptyWithoutToasts) {
    NodePtr layer = toasts.render();
    EXPECT_TRUE(kittest::hasClass(*layer, "toast-layer"));
    ASSERT_NE(layer->attr("aria-live"), nullptr);
    EXPECT_EQ(*layer->attr("aria-live"), "polite");
    EXPECT_TRUE(layer->children.empty());
}

TEST_F(ToastsTest, EachKindHasItsIconAndABodyOnlyWhenGiven) {
    struct Case {
        ToastKind kind;
        std::optional<std::string> body;
        const char* cls;
        const char* icon;
    };
    const Case cases[] = {
        {ToastKind::Ok, std::nullopt, "ok", "✓"},
        {ToastKind::Err, "手动选中内容再复制", "err", "!"},
        {ToastKind::Info, std::nullopt, "info", "i"},
    };
    for (const auto& c : cases) {
        // A fresh list per case keeps its toast at child 0; with a null redraw callback it must
        // still accept and render toasts.
        ToastList list(dispatcher, nullptr);
        list.showToast("标题", c.kind, c.body);
        NodePtr toast = list.render()->children.at(0);
        EXPECT_TRUE(kittest::hasClass(*toast, "toast"));
        EXPECT_TRUE(kittest::hasClass(*toast, c.cls));
        EXPECT_EQ(kittest::textOf(kittest::byClass(toast, "toast-icon").at(0)), c.icon);
        EXPECT_EQ(kittest::textOf(kittest::byClass(toast, "toast-caption").at(0)), "QELVO");
        EXPECT_EQ(kittest::textOf(kittest::byClass(toast, "toast-title").at(0)), "标题");
        auto body = kittest::byClass(toast, "toast-body");
        EXPECT_EQ(body.size(), c.body ? 1u : 0u) << c.cls;
        if (c.body) {
            EXPECT_EQ(kittest::textOf(body.at(0)), *c.body);
        }
    }
}

TEST_F(ToastsTest, TimersStopWhenTheListGoes) {
    {
        ToastList list(dispatcher, nullptr);
        list.showToast("x");
    }
    // The clock never moved, so the toast had not expired; its timer can only be gone because the
    // list's end cancelled it.
    EXPECT_FALSE(dispatcher.hasPendingTimers());
}

TEST_F(ToastsTest, AnActionIsAButtonThatRunsOnceAndDismissesItsToast) {
    int runs = 0;
    toasts.showToast("你覆盖了 小林 刚才的修改", ToastKind::Info, std::nullopt,
                     ToastAction{"恢复", [&] {
                                     ++runs;
                                     // An action may raise a toast of its own.
                                     toasts.showToast("已恢复");
                                 }});
    toasts.showToast("其他");
    NodePtr layer = toasts.render();
    EXPECT_TRUE(kittest::hasClass(*layer->children.at(0), "has-action"));
    auto buttons = kittest::findAll(layer, [](const Node& n) { return n.tag == "button"; });
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(kittest::textOf(buttons[0]), "恢复");

    const auto click = *buttons[0]->handler("click");
    click(Event{});
    EXPECT_EQ(runs, 1);
    // The clicked toast is gone, while the one raised inside the action survives the dismissal and
    // stands after the older one.
    EXPECT_EQ(titles(toasts), (std::vector<std::string>{"其他", "已恢复"}));
    // A second click on the stale node (the page sent it before the redraw) does nothing.
    click(Event{});
    EXPECT_EQ(runs, 1);
    dispatcher.advance(ToastList::lifetime);
    EXPECT_TRUE(toasts.toasts().empty());
    EXPECT_FALSE(dispatcher.hasPendingTimers());
}
