/*
 * Pins down the record identifiers, the rule for which team sees a record, the builders for
 * projects and stage roles, and the sample state a seed build returns. The seed is checked value
 * by value first, then by counting how many of its records a given team would see. Generated
 * identifiers differ between builds, so the tests check their prefixes or compare records with
 * each other instead of expecting literals.
 */
#include "state/seed.h"
#include "records/ids.h"
#include "state/team.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace qelvo::state {
namespace {

// Each prefix yields 200 identifiers. Seven base-36 characters allow 36^7, about 78 billion,
// endings, so a repeat among so few points to a poor generator and not to chance.
TEST(Ids, PrefixUnderscoreAndSevenBase36Characters) {
    std::set<std::string> seen;
    for (const char* prefix : {"pr", "seg", "preset", "id"}) {
        for (int i = 0; i < 200; ++i) {
            std::string id = newId(prefix);
            EXPECT_TRUE(std::regex_match(id, std::regex(std::string(prefix) + "_[0-9a-z]{7}"))) << id;
            seen.insert(id);
        }
    }
    // Four prefixes times 200; the set drops duplicates, so one repeated identifier would leave
    // 799.
    EXPECT_EQ(seen.size(), 800u);
    EXPECT_TRUE(newId().starts_with("id_"));
}

TEST(Team, InTeamNeedsANonEmptyMatchingActiveTeam) {
    GlossaryEntry entry{"g_1", "a", "b", "", "t_qelvo"};
    EncodePreset unowned;
    struct Case {
        std::optional<std::string> active;
        bool visible;
    } cases[] = {{"t_qelvo", true}, {"t_other", false}, {"", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(inTeam(entry, c.active), c.visible) << c.active.value_or("<null>");
        // A record with no team set stays hidden in every case, including an empty or missing
        // active team. Plain equality would let two missing teams match.
        EXPECT_FALSE(inTeam(unowned, c.active));
    }
    // New records need a team to be visible, so a missing and an empty active team both fall back
    // to the built-in one.
    EXPECT_EQ(teamStamp(std::nullopt), "t_qelvo");
    EXPECT_EQ(teamStamp(std::string()), "t_qelvo");
    EXPECT_EQ(teamStamp(std::string("t_x")), "t_x");
}

TEST(Builders, StageRolesFollowTheStageTable) {
    auto roles = buildStageRoles();
    ASSERT_EQ(roles.size(), 11u);
    EXPECT_EQ(roles[0].key, "raw");
    EXPECT_EQ(roles[0].label, "片源");
    EXPECT_EQ(roles[0].status, "done");
    EXPECT_EQ(roles[10].key, "upload");
    EXPECT_EQ(roles[10].label, "发布");
    for (std::size_t i = 1; i < roles.size(); ++i) {
        EXPECT_EQ(roles[i].status, "todo");
        EXPECT_FALSE(roles[i].owner || roles[i].note);
    }
}

TEST(Builders, EpisodeCodesAndTitles) {
    // 101 episodes take the numbering past two digits. Codes are padded to two and then grow, so 9
    // gives EP09 and 100 gives EP100, while titles carry the plain number.
    Project p = buildProject("x", "movie", 101, 42);
    ASSERT_EQ(p.episodes.size(), 101u);
    struct Case {
        int n;
        const char* code;
        const char* title;
    } cases[] = {{1, "EP01", "第 1 话"},   {9, "EP09", "第 9 话"},      {10, "EP10", "第 10 话"},
                 {99, "EP99", "第 99 话"}, {100, "EP100", "第 100 话"}, {101, "EP101", "第 101 话"}};
    for (const auto& c : cases) {
        // Case numbers count from 1 and the vector from 0, so episode 101 is element 100.
        EXPECT_EQ(p.episodes[c.n - 1].code, c.code);
        EXPECT_EQ(p.episodes[c.n - 1].title, c.title);
    }
    EXPECT_EQ(p.source, "BD");
    EXPECT_EQ(p.resolution, "1080p");
    EXPECT_EQ(p.createdAt, 42);
    EXPECT_EQ(p.teamId, "t_qelvo");
    EXPECT_TRUE(p.id.starts_with("pr_"));
    EXPECT_TRUE(p.episodes[0].id.starts_with("ep_"));
}

TEST(Seed, HoldsTheSampleRecords) {
    // The argument is a time in milliseconds; passing a fixed one lets createdAt be compared
    // exactly.
    AppState s = buildSeed(1700000000000);
    ASSERT_EQ(s.projects.size(), 1u);
    const Project& p = s.projects.front();
    EXPECT_EQ(p.name, "示例：深夜动画 S1");
    EXPECT_EQ(p.episodes.size(), 3u);
    EXPECT_EQ(p.episodes[2].code, "EP03");
    EXPECT_EQ(p.createdAt, 1700000000000);
    // The project identifier is generated, so the active project can only be checked against the
    // record itself.
    EXPECT_EQ(s.activeProjectId, p.id);

    ASSERT_EQ(s.subtitles.size(), 1u);
    const SubtitleDoc& doc = s.subtitles[0];
    ASSERT_EQ(doc.events.size(), 4u);
    EXPECT_TRUE(doc.id.starts_with("doc_"));
    EXPECT_EQ(doc.name, "sample.srt");
    EXPECT_EQ(doc.format, "srt");
    EXPECT_EQ(doc.teamId, "t_qelvo");
    EXPECT_TRUE(doc.styles.empty());
    const SubtitleEvent& first = doc.events[0];
    EXPECT_EQ(first.start, 1000);
    EXPECT_EQ(first.end, 4500);
    EXPECT_EQ(first.text, "お疲れ様です、先輩。\n今天也辛苦了，前辈。");
    EXPECT_TRUE(first.id.starts_with("s_"));
    EXPECT_EQ(doc.events[3].start, 15500);

    ASSERT_EQ(s.segments.size(), 4u);
    // Segments mirror the subtitle events one to one: segment i has index i and the text of event
    // i as its source, with the target still empty.
    for (int i = 0; i < 4; ++i) {
        const Segment& seg = s.segments[i];
        EXPECT_EQ(seg.index, i);
        EXPECT_EQ(seg.source, doc.events[i].text);
        EXPECT_EQ(seg.target, "");
        EXPECT_EQ(seg.status, "untranslated");
    }
    ASSERT_EQ(s.glossary.size(), 2u);
    EXPECT_EQ(s.glossary[1].src, "お疲れ様");
    ASSERT_EQ(s.presets.size(), 1u);
    const EncodePreset& preset = s.presets.front();
    EXPECT_EQ(preset.id, "preset_default");
    EXPECT_EQ(preset.name, "Web 通用 H.264");
    EXPECT_TRUE(preset.fastStart);
    EXPECT_EQ(preset.tune, "animation");
    EXPECT_FALSE(preset.targetBitrate || preset.maxrate || preset.bufsize);
    ASSERT_EQ(s.sourceJobs.size(), 1u);
    EXPECT_EQ(s.sourceJobs.front().outDir, "E:/raw/vol1");
    EXPECT_EQ(s.sourceJobs.front().titleId, "0");
    EXPECT_TRUE(s.sourceJobs.front().chapters);
    EXPECT_TRUE(s.muxJobs.empty());
    ASSERT_EQ(s.qc.size(), 9u);
    EXPECT_EQ(s.qc.back().label, "字体附件 / 章节完整");
    EXPECT_EQ(s.activeView, "dashboard");
    EXPECT_EQ(s.activeTeamId, "t_qelvo");
    EXPECT_EQ(s.editorLayout, "lr");
}

TEST(Seed, EveryRecordIsInTheBuiltInTeamAndHiddenWithoutIt) {
    AppState s = buildSeed();
    // Adds the bool from inTeam as 0 or 1 over six record lists. The subtitle document is not
    // counted here; its team is checked in the test above.
    auto visible = [&](const std::optional<std::string>& team) {
        std::size_t n = 0;
        for (const auto& r : s.projects) n += inTeam(r, team);
        for (const auto& r : s.glossary) n += inTeam(r, team);
        for (const auto& r : s.segments) n += inTeam(r, team);
        for (const auto& r : s.presets) n += inTeam(r, team);
        for (const auto& r : s.sourceJobs) n += inTeam(r, team);
        for (const auto& r : s.qc) n += inTeam(r, team);
        return n;
    };
    // One project, two glossary entries, four segments, one preset, one source job and nine
    // checks: 18 in all. A record built without a team would lower the sum.
    EXPECT_EQ(visible("t_qelvo"), 1u + 2 + 4 + 1 + 1 + 9);
    EXPECT_EQ(visible(std::nullopt), 0u);
    EXPECT_EQ(visible("t_mine"), 0u);
}

TEST(Seed, TwoBuildsHaveDifferentIdentifiers) {
    AppState a = buildSeed();
    AppState b = buildSeed();
    EXPECT_NE(a.projects.front().id, b.projects.front().id);
    EXPECT_NE(a.projects.front().episodes[0].id, b.projects.front().episodes[0].id);
    EXPECT_NE(a.segments.front().id, b.segments.front().id);
    EXPECT_NE(a.qc.front().id, b.qc.front().id);
    // The preset is the exception: it has the fixed identifier preset_default, so both builds
    // agree on it.
    EXPECT_EQ(a.presets.front().id, b.presets.front().id);
}

}  // namespace
}  // namespace qelvo::state
