/*
 * Runs copyText against a clipboard whose answer is held back until the test releases it. That
 * splits each case in two: before the answer neither a toast nor a result may exist, and after it
 * exactly one toast and the result must be there.
 */
#include "ui/kit/copy_text.h"
#include "virtual_time_dispatcher.h"

#include <gtest/gtest.h>

using namespace qelvo;
using namespace qelvo::ui::kit;

namespace {

// Answers later, like the real clipboard.
struct FakeClipboard : platform::Clipboard {
    bool accepts = true;
    std::vector<std::string> written;
    std::function<void(bool)> pending;
    void writeText(std::string text, std::function<void(bool)> done) override {
        if (accepts) written.push_back(std::move(text));
        // Kept instead of called, so the test can look at the state while the write is still open.
        pending = std::move(done);
    }
    // The callback is taken out before it runs, so each write is answered once. Calling this with
    // no write pending throws std::bad_function_call.
    void answer() { std::exchange(pending, nullptr)(accepts); }
};

}  // namespace

TEST(CopyText, ConfirmsOrReportsTheFailureOnlyWhenTheClipboardAnswers) {
    struct Case {
        bool accepts;
        std::optional<std::string> title, body;
        ToastKind kind;
        std::string shownTitle;
        std::optional<std::string> shownBody;
    };
    const Case cases[] = {
        {true, std::nullopt, std::nullopt, ToastKind::Ok, "已复制", std::nullopt},
        {true, "已复制 ffmpeg 命令", "粘贴到终端运行", ToastKind::Ok, "已复制 ffmpeg 命令", "粘贴到终端运行"},
        {false, "已复制 ffmpeg 命令", std::nullopt, ToastKind::Err, "复制失败",
         "浏览器拦了剪贴板权限，手动选中内容再复制"},
    };
    for (const auto& c : cases) {
        platform::VirtualTimeDispatcher dispatcher;
        ToastList toasts(dispatcher, nullptr);
        FakeClipboard clipboard;
        clipboard.accepts = c.accepts;
        std::optional<bool> result;
        auto done = [&](bool ok) { result = ok; };
        if (c.title)
            copyText(clipboard, toasts, "ffmpeg -i in.mkv", *c.title, c.body, done);
        else
            copyText(clipboard, toasts, "ffmpeg -i in.mkv", "已复制", std::nullopt, done);
        EXPECT_TRUE(toasts.toasts().empty());
        // Checks that no result has arrived, not that the result is false.
        EXPECT_FALSE(result);
        clipboard.answer();
        EXPECT_EQ(result, c.accepts);
        EXPECT_EQ(clipboard.written.size(), c.accepts ? 1u : 0u);
        auto shown = toasts.toasts();
        ASSERT_EQ(shown.size(), 1u);
        // On refusal the caller's title and body give way to the failure text.
        EXPECT_EQ(shown[0].kind, c.kind);
        EXPECT_EQ(shown[0].title, c.shownTitle);
        EXPECT_EQ(shown[0].body, c.shownBody);
    }
}
