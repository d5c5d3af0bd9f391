// The translation view through the UI runtime, with the real session holder
// against a real server on 127.0.0.1: what it lists with no active team, and
// that events reaching it without the right change nothing.
#include "../authviews/harness.h"
#include "views/translation/translation_view.h"

namespace qelvo::views::translation {
namespace {

using namespace authviews::testing;

struct TranslationViewTest : ::testing::Test {
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ViewHarness h{ui, server.baseUrl()};

    TranslationViewTest() {
        h.start();
        state::StatePatch p;
        p.segments = state::SharedList<state::Segment>{
            {"seg_a", 0, "先輩", "", "untranslated", std::nullopt, "t_qelvo"},
            {"seg_b", 1, "ただいま", "我回来了", "reviewed", std::nullopt, "t_qelvo"}};
        p.glossary = state::SharedList<state::GlossaryEntry>{{"g_a", "先輩", "前辈", "", "t_qelvo"}};
        p.activeTeamId = "t_qelvo";
        h.store.set(std::move(p));
    }

    void signInAsAdmin() {
        auto result =
            h.provider.await([&](auto done) { h.auth().login("admin", TestServer::adminPassword, done); });
        ASSERT_TRUE(result.ok) << result.msg;
    }

    // Shows the view with every block of rows revealed, as the page asks for those on screen.
    void show() {
        h.show("translation");
        for (auto* block : h.all(byClass("seg-block"))) h.fire(block, {{"type", "reveal"}});
    }

    std::vector<std::string> counters() {
        std::vector<std::string> out;
        for (auto* tag : h.all(byClass("tag"), h.one(byClass("seg-counters"))))
            out.push_back(textOf(*tag->node));
        return out;
    }

    const MountedNode* inRow(const std::string& id, const Match& match) {
        auto* row = h.one([id](const Node& n) { return attrIs(n, "data-seg", id); });
        return row ? h.one(match, row) : nullptr;
    }

    // Every changing control of the view, used once.
    void useEveryControl() {
        h.type(inRow("seg_a", [](const Node& n) { return n.tag == "textarea"; }), "前");
        h.type(inRow("seg_a", byLabel("负责人")), "小林");
        h.fire(inRow("seg_b", byClass("gselect")),
               {{"type", "choose"}, {"detail", {{"value", "untranslated"}}}});
        h.click(inRow("seg_b", byText("button", "MT 占位")));
        h.type(h.one(byLabel("原文")), "お疲れ様");
        h.type(h.one(byLabel("译名")), "辛苦了");
        h.click(h.one(byText("button", "添加")));
        h.click(h.one(byClass("glossary-del")));
    }
};

TEST_F(TranslationViewTest, NoActiveTeamShowsEmptyTablesAndZeroCounters) {
    signInAsAdmin();
    state::StatePatch p;
    p.activeTeamId = std::optional<std::string>();
    h.store.set(std::move(p));
    show();
    EXPECT_FALSE(h.has(byClass("seg-row")));
    EXPECT_FALSE(h.has([](const Node& n) { return n.tag == "td"; }));
    EXPECT_EQ(counters(), (std::vector<std::string>{"未译 0", "翻译中 0", "已译 0", "已校 0"}));
    EXPECT_EQ(h.store.state().segments.size(), 2u);  // hidden, not lost
}

TEST_F(TranslationViewTest, OperationsCheckTheRightAgain) {
    struct Case {
        const char* who;
        bool changes;
    };
    for (const Case c : {Case{"guest", false}, Case{"admin", true}}) {
        SCOPED_TRACE(c.who);
        if (c.changes)
            signInAsAdmin();
        else
            h.auth().loginGuest();
        show();
        const state::AppState before = h.store.state();
        ASSERT_TRUE(h.has(byClass("seg-row")));
        EXPECT_EQ(h.disabled(inRow("seg_a", byText("button", "MT 占位"))), !c.changes);
        // Events sent to disabled controls anyway, as a page could.
        useEveryControl();
        const auto& after = h.store.state();
        EXPECT_EQ(!after.segments.sameAs(before.segments), c.changes);
        EXPECT_EQ(!after.glossary.sameAs(before.glossary), c.changes);
        h.auth().logout();
        h.store.set(state::wholeState(before));
    }
}

}  // namespace
}  // namespace qelvo::views::translation
