/*
 * Checks the short line shown for a sync status, the board that passes status changes to its
 * subscribers, and the address a live socket is opened with. The text and address functions are
 * run over tables of input and expected output, while the board is driven through a sequence of
 * calls. The tests share no state.
 */
#include "sync/sync_status.h"
#include "sync/live_url.h"

#include <gtest/gtest.h>

namespace qelvo::sync {
namespace {

TEST(SyncStatusText, EachKindSaysItsLine) {
    using Kind = SyncStatus::Kind;
    const struct {
        SyncStatus status;
        const char* text;
    } cases[] = {
        {{Kind::Hidden, 3}, ""},
        {{Kind::Synced, 0}, "已同步"},
        {{Kind::Sending, 1}, "正在同步 1 项"},
        {{Kind::Sending, 120}, "正在同步 120 项"},
        {{Kind::Offline, 0}, "离线 · 0 项待上传"},
        {{Kind::Offline, 7}, "离线 · 7 项待上传"},
    };
    for (const auto& c : cases) EXPECT_EQ(syncStatusText(c.status), c.text) << c.text;
}

TEST(SyncStatusBoard, TellsObserversOnlyOfChanges) {
    SyncStatusBoard board;
    const SyncStatusBoard& shown = board;
    std::vector<std::size_t> told;
    auto subscription = shown.subscribe([&](const SyncStatus& s) { told.push_back(s.pending); });
    board.set({SyncStatus::Kind::Sending, 2});
    board.set({SyncStatus::Kind::Sending, 2});
    board.set({SyncStatus::Kind::Synced, 0});
    // The repeated status adds no entry, and there is no leading one either: subscribing does not
    // itself report the current status.
    EXPECT_EQ(told, (std::vector<std::size_t>{2, 0}));
}

TEST(LiveSocketUrl, SchemeBecomesWebSocketAndTheIdOneSegment) {
    // The id is percent-encoded, so "/" becomes %2F and "?" becomes %3F and the id stays within
    // one path segment. A base that is not http or https gives no URL.
    const struct {
        const char* base;
        const char* team;
        std::optional<std::string> url;
    } cases[] = {
        {"http://127.0.0.1:8080/api", "t1", "ws://127.0.0.1:8080/api/teams/t1/live"},
        {"https://sub.example.org/api/", "t_qelvo", "wss://sub.example.org/api/teams/t_qelvo/live"},
        {"http://[::1]:9/api", "../users?x=1", "ws://[::1]:9/api/teams/..%2Fusers%3Fx%3D1/live"},
        {"http://h/api", "字幕", "ws://h/api/teams/%E5%AD%97%E5%B9%95/live"},
        {"ftp://h/api", "t1", std::nullopt},
        {"", "t1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(liveSocketUrl(c.base, c.team), c.url) << c.base << " " << c.team;
}

}  // namespace
}  // namespace qelvo::sync
