// The editor view through the UI runtime, signed in against a real server on
// 127.0.0.1: what the WebDriver suite cannot reach (files dropped on the
// import panel) and the operations' own check of the edit right.
#include "views/editor/editor_view.h"
#include "../authviews/harness.h"
#include "state/team_document.h"

#include <fstream>

namespace qelvo::views::editor {
namespace {

using namespace authviews::testing;

struct Editor {
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ViewHarness h{ui, server.baseUrl()};

    explicit Editor(bool guest) {
        h.start();
        if (guest) {
            h.auth().loginGuest();
        } else {
            auto result = h.provider.await(
                [&](auto done) { h.auth().login("admin", TestServer::adminPassword, done); });
            EXPECT_TRUE(result.ok) << result.msg;
        }
        h.show("subtitle");
    }

    const state::SubtitleDoc& doc() { return *state::activeDocument(h.store.state()); }

    // Draws every block of the line table, as the page asks when they near the screen.
    void revealRows() {
        for (const auto* block : h.all(byClass("line-block"))) h.fire(block, {{"type", "reveal"}});
    }

    std::string file(const std::string& name, const std::string& bytes) {
        auto path = (dir.path / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TempDir dir;
};

TEST(EditorView, FilesDroppedOnTheImportPanel) {
    Editor e(false);
    struct Case {
        std::string name;
        std::string bytes;
        std::size_t lines;  // of the document afterwards
        std::string toast;  // the newest toast
    } cases[] = {
        {"第1话.SRT",
         "\xEF\xBB\xBF"
         "1\n00:00:01,000 --> 00:00:02,000\n你好\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         2, "已导入 第1话.SRT|2 条 · 编码 UTF-8"},
        {"episode.mkv", "1\n00:00:01,000 --> 00:00:02,000\nnot a subtitle\n", 2,
         "无法导入|只能导入 .srt / .ass / .ssa / .vtt 字幕文件"},
        // No line in it: the document stays.
        {"notes.srt", "just some text\n", 2, "无法导入|没有可识别的字幕行"},
        // Shift-JIS bytes of "お疲れ様です" and "明日もよろしくお願いします".
        {"ep01.jp.srt",
         "1\n00:00:01,000 --> 00:00:02,000\n\x82\xA8\x94\xE6\x82\xEA\x97\x6C\x82\xC5\x82\xB7\n\n"
         "2\n00:00:03,000 --> 00:00:04,000\n\x96\xBE\x93\xFA\x82\xE0\x82\xE6\x82\xEB\x82\xB5\x82\xAD\x82\xA8"
         "\x8A\xE8\x82\xA2\x82\xB5\x82\xDC\x82\xB7\n",
         2, "已导入 ep01.jp.srt|2 条 · 编码 Shift-JIS"},
        {"signs.ass",
         "[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
         "Effect, Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,sign\n",
         1, "已导入 signs.ass|1 条 · 编码 UTF-8"},
    };
    for (const auto& c : cases) {
        e.h.drops.next = {e.file(c.name, c.bytes), e.file("second.srt", "")};
        e.h.fire(e.h.one(byClass("import-panel")), {{"type", "drop"}});
        EXPECT_EQ(e.doc().events.size(), c.lines) << c.name;
        auto toasts = e.h.toastTitles();
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back(), c.toast) << c.name;
        EXPECT_TRUE(e.h.drops.next.empty());
        if (c.name == "ep01.jp.srt") {
            EXPECT_EQ(e.doc().events[0].text, "お疲れ様です");
        }
    }
    EXPECT_EQ(e.doc().name, "signs.ass");
    EXPECT_EQ(e.doc().format, "ass");

    // A drop without files does nothing.
    e.h.fire(e.h.one(byClass("import-panel")), {{"type", "drop"}});
    EXPECT_EQ(e.doc().name, "signs.ass");

    // The encoding chooser reads the last file again in the encoding chosen.
    e.h.drops.next = {
        e.file("ep02.jp.srt", "1\n00:00:01,000 --> 00:00:02,000\n\x82\xA8\x94\xE6\x82\xEA\x97\x6C\n")};
    e.h.fire(e.h.one(byClass("import-panel")), {{"type", "drop"}});
    for (auto [encoding, text] : {std::pair{"Shift-JIS", "お疲れ様"}, {"GB18030", "偍旀傟條"}}) {
        e.h.fire(e.h.one(byClass("encoding-select")),
                 {{"type", "choose"}, {"detail", {{"value", encoding}}}});
        EXPECT_EQ(e.doc().events[0].text, text);
        EXPECT_EQ(e.h.toastTitles().back(), std::string("已导入 ep02.jp.srt|1 条 · 编码 ") + encoding);
    }
}

TEST(EditorView, WithoutTheRightTheOperationsChangeNothing) {
    Editor e(true);
    ASSERT_FALSE(e.h.auth().can("subtitle"));
    const auto before = state::activeDocumentRow(e.h.store.state());
    e.revealRows();
    auto rows = e.h.all(byClass("line-row"));
    ASSERT_EQ(rows.size(), before->events.size());
    for (const char* label : {"起始", "结束", "文本"}) {
        const auto* field = e.h.one(byLabel(label), rows[0]);
        EXPECT_TRUE(e.h.disabled(field)) << label;
        e.h.type(field, "00:00:09,000");
    }
    e.h.click(e.h.one(byClass("del"), rows[0]));
    for (const char* button : {"＋ 新建行", "解析导入", "载入示例", "应用平移", "应用缩放"}) {
        EXPECT_TRUE(e.h.disabled(e.h.one(byText("button", button)))) << button;
        e.h.click(e.h.one(byText("button", button)));
    }
    e.h.drops.next = {e.file("x.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n")};
    e.h.fire(e.h.one(byClass("import-panel")), {{"type", "drop"}});
    EXPECT_EQ(state::activeDocumentRow(e.h.store.state()), before);

    // Selecting a line and switching the layout still work.
    e.h.click(e.h.all(byClass("line-row"))[1]);
    EXPECT_TRUE(hasClass(*e.h.all(byClass("line-row"))[1]->node, "sel"));
    e.h.click(e.h.one(byText("button", "上下")));
    EXPECT_EQ(e.h.store.state().editorLayout, "tb");
}

}  // namespace
}  // namespace qelvo::views::editor
