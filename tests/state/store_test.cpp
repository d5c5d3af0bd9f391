/*
 * Exercises the store that holds the application state: a change makes a new state that shares the
 * parts it leaves alone, and copies taken earlier stay as they were. A recorder, if set, sees a
 * change before the saver does, and nothing reaches the saver until finishLoad has run. The
 * fixture's tests start from a seeded state in which team t_qelvo is active and owns one document.
 * New records are stamped with the active team, or with t_qelvo when there is none.
 */
#include "state/store.h"
#include "state/team.h"
#include "state/team_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace qelvo::state {
namespace {

constexpr std::int64_t fixedNow = 1750000000000;

struct StoreTest : ::testing::Test {
    Store store{[] { return fixedNow; }};
    std::vector<AppState> saved;

    // finishLoad saves once by itself, so the list is emptied afterwards and a test can count its
    // own saves from zero.
    void makeReady() {
        store.setSaver([this](const AppState& s) { saved.push_back(s); });
        store.finishLoad(std::nullopt);
        saved.clear();
    }
    const AppState& s() const { return store.state(); }
    // Dereferences without a check, so call it only while the active team has a document. Call it
    // again after a change to see the new one.
    const SubtitleDoc& doc() const { return *activeDocument(s()); }
};

TEST_F(StoreTest, AChangeSharesEveryFieldItDoesNotReplace) {
    AppState before = s();
    store.setEditorLayout("tb");
    EXPECT_EQ(s().editorLayout, "tb");
    EXPECT_TRUE(s().projects.sameAs(before.projects));
    EXPECT_TRUE(s().subtitles.sameAs(before.subtitles));
    EXPECT_TRUE(s().segments.sameAs(before.segments));
    store.addGlossary("a", "b", "");
    EXPECT_FALSE(s().glossary.sameAs(before.glossary));
    EXPECT_EQ(before.glossary.size(), 2u);  // the old snapshot is untouched
    EXPECT_TRUE(s().qc.sameAs(before.qc));
}

TEST_F(StoreTest, NothingIsSavedBeforeLoadingThenEveryChangeIs) {
    store.setSaver([this](const AppState& st) { saved.push_back(st); });
    // Applied to the state at once but not saved. It turns up in the first save because
    // finishLoad(std::nullopt) keeps the current state.
    store.setActiveTeam("t_x");
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(store.ready());

    store.finishLoad(std::nullopt);
    EXPECT_TRUE(store.ready());
    ASSERT_EQ(saved.size(), 1u);  // the save right after loading
    EXPECT_EQ(saved[0].activeTeamId, "t_x");

    store.delGlossary("g_nothing");  // matches nothing, still a change
    store.updateQC("qc_nothing", {.status = "pass"});
    EXPECT_EQ(saved.size(), 3u);
}

// A recorder that returns false holds back the save, not the change. Once it returns true, one
// save carries everything held since, together with what the recorder wrote into next.
TEST_F(StoreTest, AChangeWhoseOpsComeLaterIsSavedOnlyWithThem) {
    makeReady();
    bool recordNow = false;
    store.setRecorder([&](const AppState&, AppState& next) {
        if (recordNow) next.activeView = "ops made";
        return recordNow;
    });
    store.setEditorLayout("tb");
    store.setEditorLayout("lr");
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(s().editorLayout, "lr");  // shown at once
    recordNow = true;
    // The empty patch replaces no field but still passes through the recorder, which lets both
    // held layout changes out in a single save.
    store.set(StatePatch{});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].editorLayout, "lr");
    EXPECT_EQ(saved[0].activeView, "ops made");
    // Without a recorder nothing is held back.
    recordNow = false;
    // Held again, so saved still has one entry. Once the recorder is gone, this change and the
    // next add just one more save between them.
    store.setEditorLayout("tb");
    store.setRecorder({});
    store.setEditorLayout("lr");
    ASSERT_EQ(saved.size(), 2u);
}

TEST_F(StoreTest, TheLoadedStateReplacesTheCurrentOne) {
    store.setSaver([this](const AppState& st) { saved.push_back(st); });
    // Copied before the active team is cleared, so it still names t_qelvo. Loading a value drops
    // changes made before it, where std::nullopt would keep them.
    AppState stored = s();
    stored.activeView = "qc";
    store.setActiveTeam(std::nullopt);
    store.finishLoad(stored);
    EXPECT_EQ(s().activeView, "qc");
    EXPECT_EQ(s().activeTeamId, "t_qelvo");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].activeView, "qc");
}

// The first observer answers qc with a nested change to mux, which is queued until the second
// observer has also seen qc; both therefore see the same sequence. The function given to the last
// set receives the state with mux and turns it into mux+.
TEST_F(StoreTest, ChangesApplyInOrderAndOperationsSeeThePreviousOne) {
    makeReady();
    std::vector<std::string> seen;
    auto first = store.subscribe([&](const AppState& st) {
        seen.push_back(st.activeView);
        // An observer's own change waits until this one has been told to all.
        if (st.activeView == "qc") store.set(StatePatch{.activeView = "mux"});
    });
    std::vector<std::string> secondSaw;
    auto second = store.subscribe([&](const AppState& st) { secondSaw.push_back(st.activeView); });
    store.set(StatePatch{.activeView = "qc"});
    store.set([](const AppState& st) { return StatePatch{.activeView = st.activeView + "+"}; });
    EXPECT_EQ(seen, (std::vector<std::string>{"qc", "mux", "mux+"}));
    EXPECT_EQ(secondSaw, seen);
    EXPECT_EQ(saved.size(), 3u);
}

TEST_F(StoreTest, UnsubscribedObserversAreNotTold) {
    int calls = 0;
    platform::Subscription subscription = store.subscribe([&](const AppState&) { ++calls; });
    store.set(StatePatch{.activeView = "x"});
    subscription.reset();
    store.set(StatePatch{.activeView = "y"});
    EXPECT_EQ(calls, 1);
}

// The store is destroyed first, so ending the subscription must not need a living store. The
// fixture's own store would outlast the test body.
TEST_F(StoreTest, ASubscriptionMayEndAfterTheStore) {
    auto other = std::make_unique<Store>();
    int calls = 0;
    platform::Subscription subscription = other->subscribe([&](const AppState&) { ++calls; });
    other->setEditorLayout("tb");
    other.reset();
    subscription.reset();
    EXPECT_EQ(calls, 1);
}

TEST_F(StoreTest, AOneRecordChangeKeepsEveryOtherRecord) {
    store.importSubtitleText(
        "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n\n"
        "3\n00:00:05,000 --> 00:00:06,000\nc\n",
        "x.srt");
    const AppState before = s();
    store.updateSegment(before.segments[1].id, {.target = "乙"});
    EXPECT_EQ(s().segments.row(0), before.segments.row(0));
    EXPECT_NE(s().segments.row(1), before.segments.row(1));
    EXPECT_EQ(s().segments.row(2), before.segments.row(2));
    EXPECT_EQ(before.segments[1].target, "");  // the old snapshot is untouched
    EXPECT_EQ(s().segments[1].target, "乙");

    // The copy shares its event rows with the state, and update replaces just row 2 in the copy,
    // so the earlier snapshot still reads c.
    SubtitleDoc edited = doc();
    edited.events.update(2, [](SubtitleEvent& e) { e.text = "丙"; });
    store.setSubtitle(std::move(edited));
    EXPECT_EQ(doc().events.row(0), activeDocument(before)->events.row(0));
    EXPECT_NE(doc().events.row(2), activeDocument(before)->events.row(2));
    EXPECT_EQ(activeDocument(before)->events[2].text, "c");

    store.delGlossary("g_nothing");  // a removal that matches nothing copies nothing
    EXPECT_TRUE(s().glossary.sameAs(before.glossary));
}

// The project is stamped t_qelvo while the state's active team stays unset, so it becomes the
// active project although inTeam does not count it in the active team.
TEST_F(StoreTest, AddProjectWithoutTeamIsStampedWithTheBuiltInTeam) {
    store.setActiveTeam(std::nullopt);
    store.addProject("新番", "ova");
    const Project& p = s().projects.back();
    EXPECT_EQ(s().projects.size(), 2u);
    EXPECT_EQ(p.teamId, "t_qelvo");
    EXPECT_EQ(s().activeProjectId, p.id);
    EXPECT_FALSE(inTeam(p, s().activeTeamId));
    EXPECT_EQ(p.episodes.size(), 1u);
    EXPECT_EQ(p.episodes[0].code, "EP01");
    EXPECT_EQ(p.createdAt, fixedNow);
    store.setActiveTeam("t_b");
    store.addProject("B", "tv");
    EXPECT_EQ(s().projects.back().teamId, "t_b");
}

TEST_F(StoreTest, EpisodeRolesChangeOnlyInTheActiveProject) {
    const Project seedProject = s().projects.front();
    const std::string episodeId = seedProject.episodes[1].id;
    store.setEpisodeRole(episodeId, "tl", {.status = "doing", .owner = "阿明"});
    const StageRole& role = s().projects.front().episodes[1].roles[1];
    EXPECT_EQ(role.status, "doing");
    EXPECT_EQ(role.owner, "阿明");
    EXPECT_FALSE(role.note);
    EXPECT_EQ(role.label, "翻译");

    store.addProject("other", "tv");  // becomes the active project
    // None of these three calls may change anything: the first episode belongs to a project that
    // is no longer active, the second does not exist, and the third has no role with that key.
    store.setEpisodeRole(episodeId, "tl", {.status = "blocked"});
    store.setEpisodeRole("ep_none", "tl", {.status = "blocked"});
    store.setEpisodeRole(s().projects.back().episodes[0].id, "nokey", {.status = "blocked"});
    EXPECT_EQ(s().projects.front().episodes[1].roles[1].status, "doing");
    EXPECT_EQ(s().projects.back().episodes[0].roles[1].status, "todo");
}

TEST_F(StoreTest, ImportReadsAssByItsFirstCharacterWhateverTheName) {
    store.importSubtitleText(
        " \n [Script Info]\nScriptType: v4.00+\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Comment: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,a translator's note\n"
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,你好\n",
        "clip.srt");
    EXPECT_EQ(doc().format, "ass");
    EXPECT_EQ(doc().name, "clip.srt");
    EXPECT_EQ(doc().teamId, "t_qelvo");
    EXPECT_FALSE(doc().styles.empty());
    ASSERT_EQ(doc().events.size(), 2u);
    // The comment line is kept in the document but is not dialogue to translate.
    ASSERT_EQ(s().segments.size(), 1u);
    EXPECT_EQ(s().segments.front().source, "你好");
    // The index counts segments, not events: this is the document's second event but the first
    // line to translate, so it gets 0.
    EXPECT_EQ(s().segments.front().index, 0);
    EXPECT_EQ(s().segments.front().teamId, "t_qelvo");
}

TEST_F(StoreTest, ImportReplacesOnlyTheActiveTeamsDocumentAndSegmentsInFileOrder) {
    // This copy keeps the seeded document alive, so seedDoc stays valid for the comparison by
    // address below.
    const AppState seeded = s();
    const SubtitleDoc& seedDoc = *teamDocument(seeded, "t_qelvo");
    store.setActiveTeam("t_b");
    EXPECT_EQ(activeDocument(s()), nullptr);  // a team starts without a document
    SharedList<Segment> others = s().segments;
    others.push_back({"seg_other", 9, "x", "y", "reviewed", {}, "t_c"});
    store.set(StatePatch{.segments = others});
    auto glossary = s().glossary;

    // The cues are numbered 2 then 1 and start at 5 s then 1 s, so sorting by number or by time
    // would put "earlier" first.
    store.importSubtitleText(
        "2\n00:00:05,000 --> 00:00:06,000\nlater\n\n"
        "1\n00:00:01,000 --> 00:00:02,000\nearlier\n",
        "pasted.srt");
    EXPECT_EQ(doc().format, "srt");
    EXPECT_EQ(doc().teamId, "t_b");
    EXPECT_TRUE(doc().id.starts_with("doc_"));
    ASSERT_EQ(doc().events.size(), 2u);
    EXPECT_EQ(doc().events[0].text, "later");
    // Every other team keeps its document and its segments, shared.
    ASSERT_EQ(s().subtitles.size(), 2u);
    EXPECT_EQ(teamDocument(s(), "t_qelvo"), &seedDoc);
    std::vector<Segment> mine;
    std::size_t kept = 0;
    // Segments of other teams must come in their old order as the same rows. kept is both the
    // count and the next expected position: it moves on only at a match, so one copied or
    // misplaced row leaves it short.
    for (auto it = s().segments.begin(); it != s().segments.end(); ++it) {
        if (it->teamId == "t_b")
            mine.push_back(*it);
        else
            kept += it.row() == others.row(kept) ? 1 : 0;
    }
    EXPECT_EQ(kept, others.size());
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].index, 0);
    EXPECT_EQ(mine[0].source, "later");
    EXPECT_EQ(mine[1].source, "earlier");
    for (const auto& seg : mine) {
        EXPECT_EQ(seg.status, "untranslated");
        EXPECT_TRUE(seg.id.starts_with("seg_"));
    }
    EXPECT_TRUE(s().glossary.sameAs(glossary));

    // A second import in the same team is a new document in the place of the first.
    const std::string firstId = doc().id;
    store.importSubtitleText("1\n00:00:01,000 --> 00:00:02,000\nagain\n", "again.srt");
    EXPECT_EQ(s().subtitles.size(), 2u);
    EXPECT_NE(doc().id, firstId);
    EXPECT_EQ(doc().name, "again.srt");
    EXPECT_EQ(s().segments.size(), others.size() + 1);
}

TEST_F(StoreTest, EachTeamShowsItsOwnDocument) {
    const std::string seedId = doc().id;
    store.setActiveTeam("t_b");
    store.importSubtitleText("1\n00:00:01,000 --> 00:00:02,000\nB\n", "b.srt");
    const std::string bId = doc().id;
    // With no active team the document of t_qelvo is shown, but a team that is set and has no
    // document, t_c, shows none instead of falling back.
    struct Case {
        std::optional<std::string> team;
        std::optional<std::string> shownId;  // none: the team has no document
    } cases[] = {{"t_qelvo", seedId}, {"t_b", bId}, {std::nullopt, seedId}, {"t_c", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.team.value_or("(none)"));
        store.setActiveTeam(c.team);
        const SubtitleDoc* shown = activeDocument(s());
        EXPECT_EQ(shown ? std::optional(shown->id) : std::nullopt, c.shownId);
        EXPECT_EQ(activeDocumentRow(s()).get(), shown);
    }
}

// The stored document takes the active team whatever team the given one names, such as t_other.
// Its id is the given one, else that of the document it replaces, else a newly made one.
TEST_F(StoreTest, SetSubtitleReplacesTheActiveTeamsDocumentUnderItsId) {
    const AppState seeded = s();
    const std::string seedId = doc().id;
    struct Case {
        const char* name;
        std::optional<std::string> team;
        std::string givenId, givenTeam;
        std::string shownId;  // "new": an id made for it
    } cases[] = {
        {"no id keeps the document's", "t_qelvo", "", "t_other", seedId},
        {"the same id", "t_qelvo", seedId, "", seedId},
        {"another id is taken", "t_qelvo", "doc_given", "", "doc_given"},
        {"a team without a document gets one", "t_b", "", "", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case goes back to the seeded documents and sets its team in the same patch, so what
        // one case stored does not count in the next.
        store.set(StatePatch{.subtitles = seeded.subtitles, .activeTeamId = c.team});
        SubtitleDoc given{.id = c.givenId, .name = "given.srt", .format = "srt"};
        if (!c.givenTeam.empty()) given.teamId = c.givenTeam;
        store.setSubtitle(given);
        EXPECT_EQ(doc().name, "given.srt");
        EXPECT_EQ(doc().teamId, c.team);
        if (c.shownId == "new") {
            EXPECT_TRUE(doc().id.starts_with("doc_") && doc().id != seedId) << doc().id;
        } else {
            EXPECT_EQ(doc().id, c.shownId);
        }
        // One document per team, the others untouched.
        for (const SubtitleDoc& other : s().subtitles) {
            if (other.teamId != c.team) {
                EXPECT_EQ(&other, teamDocument(seeded, *other.teamId));
            }
        }
        // A document for t_b is added beside the seeded one, while one for t_qelvo takes the
        // seeded one's place.
        EXPECT_EQ(s().subtitles.size(), c.team == "t_b" ? 2u : 1u);
    }
}

// Text without usable cues still replaces the old document and clears the team's segments. The
// second text begins with a bracket, so it is read as ASS and receives the default style.
TEST_F(StoreTest, ImportOfUnrecognisedTextGivesAnEmptyDocument) {
    store.importSubtitleText("nothing to see", "x.srt");
    EXPECT_TRUE(doc().events.empty());
    EXPECT_TRUE(s().segments.empty());
    store.importSubtitleText("[nothing]", "x.ass");
    EXPECT_TRUE(doc().events.empty());
    EXPECT_EQ(doc().styles.size(), 1u);
}

// The seed has one preset, so two unknown ids are appended to make three. A known id is replaced
// in its place, here index 0. Either way the active team overwrites the given one, t_somebody on
// adding and t_qelvo on replacing.
TEST_F(StoreTest, UpsertPresetKeepsPlaceOrAppendsAndRestamps) {
    store.setActiveTeam("t_b");
    EncodePreset p = s().presets.front();
    p.id = "preset_new";
    p.teamId = "t_somebody";
    store.upsertPreset(p);
    p.id = "preset_x";
    store.upsertPreset(p);
    ASSERT_EQ(s().presets.size(), 3u);

    EncodePreset changed = s().presets.front();  // the default, team t_qelvo
    changed.name = "改名";
    store.upsertPreset(changed);
    const auto& presets = s().presets;
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].id, "preset_default");
    EXPECT_EQ(presets[0].name, "改名");
    EXPECT_EQ(presets[0].teamId, "t_b");
    EXPECT_EQ(presets[1].teamId, "t_b");
    EXPECT_EQ(presets[2].id, "preset_x");

    store.delPreset("preset_new");
    EXPECT_EQ(s().presets.size(), 2u);
}

TEST_F(StoreTest, SourceJobsAreAddedFreshAndChangedByMerging) {
    SourceJob job;
    job.id = "sj_mine";
    job.title = "Vol.2";
    job.done = true;
    job.createdAt = 5;
    job.teamId = "t_other";
    job.titleId = "3";
    store.addSourceJob(job);
    SourceJob added = s().sourceJobs.back();
    EXPECT_NE(added.id, "sj_mine");
    EXPECT_TRUE(added.id.starts_with("sj_"));
    EXPECT_FALSE(added.done);
    EXPECT_EQ(added.createdAt, fixedNow);
    EXPECT_EQ(added.teamId, "t_qelvo");

    store.toggleSourceJob(added.id);
    EXPECT_TRUE(s().sourceJobs.back().done);
    // titleId is given as an empty optional and is cleared, while done is left out and keeps the
    // true set by the toggle.
    store.updateSourceJob(added.id, {.title = "Vol.2b", .titleId = std::optional<std::string>()});
    EXPECT_EQ(s().sourceJobs.back().title, "Vol.2b");
    EXPECT_FALSE(s().sourceJobs.back().titleId);
    EXPECT_TRUE(s().sourceJobs.back().done);
    store.delSourceJob(added.id);
    EXPECT_EQ(s().sourceJobs.size(), 1u);
}

TEST_F(StoreTest, MuxJobsGetANewIdInPlaceOfTheDraft) {
    store.setActiveTeam("t_b");
    store.addMuxJob({"draft", "Vol1", "out.mkv", {}, {}, {}, {}});
    const MuxJob& job = s().muxJobs.back();
    EXPECT_TRUE(job.id.starts_with("mj_"));
    EXPECT_EQ(job.teamId, "t_b");
    store.delMuxJob(job.id);
    EXPECT_TRUE(s().muxJobs.empty());
}

TEST_F(StoreTest, MergesTouchOnlyTheGivenFieldsOfTheMatchingRecord) {
    const std::string segId = s().segments[1].id;
    store.updateSegment(segId, {.target = "译文", .status = "translated"});
    EXPECT_EQ(s().segments[1].target, "译文");
    EXPECT_EQ(s().segments[1].status, "translated");
    EXPECT_EQ(s().segments[0].target, "");

    const std::string qcId = s().qc.front().id;
    store.setActiveTeam("t_elsewhere");  // ids act whatever the team
    store.updateQC(qcId, {.note = "缺字"});
    EXPECT_EQ(s().qc.front().note, "缺字");
    EXPECT_EQ(s().qc.front().status, "na");
}

// The seed has two glossary entries, so deleting the added one by its generated id leaves two
// again.
TEST_F(StoreTest, GlossaryEntriesAreStampedAndRemovedById) {
    store.setActiveTeam(std::string());
    store.addGlossary("先生", "老师", "");
    const GlossaryEntry& e = s().glossary.back();
    EXPECT_TRUE(e.id.starts_with("g_"));
    EXPECT_EQ(e.teamId, "t_qelvo");
    store.delGlossary(e.id);
    EXPECT_EQ(s().glossary.size(), 2u);
}

TEST(UseStore, WithoutAStoreIsAProgrammingError) {
    // FAIL leaves the test at once, so the check with a real store below runs only after the
    // expected error was caught.
    try {
        useStore(nullptr);
        FAIL() << "no error raised";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Store not ready");
    }
    Store store;
    EXPECT_EQ(&useStore(&store), &store);
}

}  // namespace
}  // namespace qelvo::state
