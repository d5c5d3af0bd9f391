// The sync line in the sidebar's footer: the frame shows the board's text
// under the standing line and draws again when the board changes; a guest
// sees nothing there.
#include "harness.h"
#include "shell/frame.h"
#include "sync/sync_status.h"
#include "ui/kit/title_bar.h"

namespace qelvo::authviews {
namespace {

using namespace testing;
using Kind = sync::SyncStatus::Kind;

shell::FrameHooks hooksFor(const sync::SyncStatusBoard& board) {
    shell::FrameHooks hooks;
    hooks.syncStatus = &board;
    return hooks;
}

// The frame as the whole window's view.
class FrameView final : public ui::View {
public:
    FrameView(ui::ViewContext& cx, const sync::SyncStatusBoard& board)
        : titleBar_(nullptr, cx.invalidate), frame_(cx, titleBar_, hooksFor(board)) {}
    ui::NodePtr render() override { return frame_.render(); }

private:
    ui::kit::TitleBar titleBar_;
    shell::Frame frame_;
};

TEST(FrameSync, TheFooterFollowsTheBoardAndSaysNothingToAGuest) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ViewHarness h(ui, server.baseUrl());
    auto& auth = h.start();
    sync::SyncStatusBoard board;
    h.show([&](ui::ViewContext& cx) { return std::make_unique<FrameView>(cx, board); });
    ASSERT_TRUE(
        h.provider.await([&](auto done) { auth.login("admin", TestServer::adminPassword, done); }).ok);
    ASSERT_TRUE(h.until([&] { return h.has(byClass("side-standing")); }));
    EXPECT_FALSE(h.has(byClass("side-sync"))) << "hidden until the engine says otherwise";

    const struct {
        sync::SyncStatus status;
        const char* shown;  // null: no line
    } steps[] = {
        {{Kind::Synced, 0}, "已同步"},
        {{Kind::Sending, 4}, "正在同步 4 项"},
        {{Kind::Offline, 2}, "离线 · 2 项待上传"},
        {{Kind::Hidden, 0}, nullptr},
    };
    for (const auto& step : steps) {
        board.set(step.status);
        ui.runPending();
        if (step.shown)
            EXPECT_EQ(h.text(byClass("side-sync")), step.shown);
        else
            EXPECT_FALSE(h.has(byClass("side-sync")));
    }

    board.set({Kind::Synced, 0});
    auth.loginGuest();
    ASSERT_TRUE(h.until([&] { return h.text(byClass("side-standing")) == "游客 · 只读"; }));
    EXPECT_FALSE(h.has(byClass("side-sync")));
}

}  // namespace
}  // namespace qelvo::authviews
