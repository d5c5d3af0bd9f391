// The rules of line-by-line translation: the state after an edit, the team's
// segments and their counters, and the machine-translation placeholder.
#include "views/translation/translation_rules.h"

#include <gtest/gtest.h>

namespace qelvo::views::translation {
namespace {

using state::GlossaryEntry;
using state::Segment;
using state::SharedList;

TEST(TranslationRules, StatusAfterEditOfTheTranslation) {
    struct Case {
        const char* status;
        const char* target;
        const char* expected;
    };
    const Case cases[] = {
        {"untranslated", "你", "translating"},   // the first text starts the work
        {"untranslated", "", "untranslated"},    // nothing typed yet
        {"translating", "你好", "translating"},  // further typing
        {"translated", "你好吗", "translated"},  // editing keeps a finished line's state
        {"reviewed", "改一个字", "reviewed"},
        {"translating", "", "untranslated"},  // clearing always goes back to the start
        {"translated", "", "untranslated"},
        {"reviewed", "", "untranslated"},
        {"reviewed", " ", "reviewed"},  // a space is text
        {"", "x", ""},                  // an unknown stored state is left as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusAfterEdit(c.status, c.target), c.expected) << c.status << " + \"" << c.target << "\"";
}

Segment segment(std::string id, std::string status, std::string teamId) {
    return {std::move(id), 0, "src", "", std::move(status), std::nullopt, std::move(teamId)};
}

TEST(TranslationRules, OnlyTheActiveTeamsSegmentsAreShownAndCounted) {
    const SharedList<Segment> all{segment("a", "untranslated", "t1"), segment("b", "translating", "t2"),
                                  segment("c", "reviewed", "t1"),     segment("d", "untranslated", "t1"),
                                  segment("e", "translated", "t2"),   segment("f", "bogus", "t1")};
    struct Case {
        std::optional<std::string> team;
        std::vector<std::string> ids;
        StatusCounts counts;
    };
    const Case cases[] = {
        {"t1", {"a", "c", "d", "f"}, {2, 0, 0, 1}},  // an unknown state is shown but in no counter
        {"t2", {"b", "e"}, {0, 1, 1, 0}},
        {"t3", {}, {0, 0, 0, 0}},
        {std::nullopt, {}, {0, 0, 0, 0}},  // no active team: nothing shown, nothing lost
        {"", {}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto shown = visibleSegments(all, c.team);
        std::vector<std::string> ids;
        for (const auto& s : shown) ids.push_back(s.id);
        EXPECT_EQ(ids, c.ids) << c.team.value_or("<none>");
        EXPECT_EQ(countStatuses(shown), c.counts) << c.team.value_or("<none>");
    }
    EXPECT_EQ(all.size(), 6u);
}

TEST(TranslationRules, AListOfOneTeamIsShownWithoutACopy) {
    const SharedList<Segment> mine{segment("a", "untranslated", "t1"), segment("b", "reviewed", "t1")};
    EXPECT_TRUE(visibleSegments(mine, "t1").sameAs(mine));
    // Records are shared, not copied, when some are filtered out.
    const SharedList<Segment> mixed{segment("a", "untranslated", "t1"), segment("b", "reviewed", "t2")};
    EXPECT_EQ(visibleSegments(mixed, "t2").row(0), mixed.row(1));
}

TEST(TranslationRules, MockMTUsesTheFirstMatchingTermOnce) {
    const SharedList<GlossaryEntry> glossary{
        {"g1", "先輩", "前辈", "职场/学校通用尊称", "t1"},
        {"g2", "お疲れ様", "辛苦了", "寒暄", "t1"},
        {"g3", "先輩", "学长", "", "t2"},  // another team's: never used for t1
        {"g4", "", "空", "", "t1"},        // an empty term matches nothing
        {"g5", "   ", "【三空格】", "", "t1"},
        {"g6", "お疲れ", "累了", "", "t1"},
    };
    struct Case {
        const char* source;
        std::optional<std::string> team;
        const char* expected;
    };
    const Case cases[] = {
        {"先輩、先輩！", "t1", "前辈、先輩！"},              // only the first occurrence
        {"お疲れ様です、先輩", "t1", "お疲れ様です、前辈"},  // the first entry in the list wins
        {"お疲れ様でした", "t1", "辛苦了でした"},            // before the later, shorter term
        {"先輩", "t2", "学长"},                              // the active team's entry
        {"a   b   c", "t1", "a【三空格】b   c"},             // a blank-only term is a term
        {"a  b", "t1", "[MT] a  b"},                         // two spaces are not three
        {"こんにちは", "t1", "[MT] こんにちは"},             // no match: marked prefix
        {"", "t1", "[MT] "},
        {"先輩", std::nullopt, "[MT] 先輩"},  // no active team: no term base
        {"line one\n先輩 line two", "t1", "line one\n前辈 line two"},
    };
    for (const auto& c : cases) EXPECT_EQ(mockMT(c.source, glossary, c.team), c.expected) << c.source;
}

}  // namespace
}  // namespace qelvo::views::translation
