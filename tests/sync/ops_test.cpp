// The op rules of the sync engine: which changes a store operation yields,
// how waiting ops merge, and how pulled records go in under waiting ops.
#include "contract/contract.h"
#include "state/seed.h"
#include "state/store.h"
#include "state/team.h"
#include "state/team_document.h"
#include "sync/first_sync.h"
#include "sync/kinds.h"
#include "sync/local_changes.h"
#include "sync/outbox.h"
#include "sync/remote_changes.h"

#include <gtest/gtest.h>

#include <functional>

namespace qelvo::sync {
namespace {

using namespace records;
using Json = nlohmann::json;

constexpr const char* team = "t_a";

// A store whose active team is `team`, holding a document of two lines.
struct Fixture {
    state::Store store{[] { return std::int64_t{1000}; }};
    // The team is made active before the import so that the imported document belongs to `t_a`,
    // the team that `localChanges` is asked about.
    Fixture() {
        store.finishLoad(std::nullopt);
        store.setActiveTeam(std::string(team));
        store.importSubtitleText(
            "1\n00:00:01,000 --> 00:00:02,000\n一\n\n2\n00:00:03,000 --> 00:00:04,000\n二\n", "a.srt");
    }
    // There must be an active document, since the result is dereferenced unchecked. Tests that
    // edit it take a copy and hand that back through `setSubtitle`.
    const SubtitleDoc& doc() const { return *state::activeDocument(store.state()); }
    // The changes one operation makes.
    std::vector<Change> changesOf(const std::function<void(state::Store&)>& operation) {
        // This has to be a copy, taken before the operation runs: the changes are found by
        // comparing it with the state afterwards.
        const AppState before = store.state();
        operation(store);
        return localChanges(before, store.state(), team);
    }
};

// "kind field,field;" per change ("kind -;" for a removal).
std::string summary(const std::vector<Change>& changes) {
    // Field names come out in alphabetical order because the JSON object sorts its keys, whatever
    // order they were set in. Adding a term therefore reads "glossary dst,note,src;", and removing
    // one reads "glossary -;".
    std::string out;
    for (const Change& c : changes) {
        out += c.kind + " ";
        if (c.remove) out += "-";
        std::string names;
        for (const auto& [name, value] : c.set.items()) names += (names.empty() ? "" : ",") + name;
        out += names + ";";
    }
    return out;
}

TEST(LocalChanges, EachOperationYieldsTheOpsOfWhatItChanged) {
    struct Case {
        const char* what;
        // Runs before the snapshot is taken, so nothing it does shows up in `expected`. The
        // removal case uses it to add the term that is then removed.
        std::function<void(Fixture&)> prepare;
        std::function<void(Fixture&)> operation;
        const char* expected;
    };
    const auto nothing = [](Fixture&) {};
    const Case cases[] = {
        {"one line's text", nothing,
         [](Fixture& f) {
             SubtitleDoc doc = f.doc();
             doc.events.update(1, [](SubtitleEvent& e) { e.text = "二二"; });
             f.store.setSubtitle(doc);
         },
         "line text;"},
        {"a segment's status", nothing,
         [](Fixture& f) {
             f.store.updateSegment(f.store.state().segments.back().id, {.status = "translated"});
         },
         "segment status;"},
        {"a term added", nothing, [](Fixture& f) { f.store.addGlossary("先輩", "前辈", ""); },
         "glossary dst,note,src;"},
        {"a term removed", [](Fixture& f) { f.store.addGlossary("a", "b", ""); },
         [](Fixture& f) { f.store.delGlossary(f.store.state().glossary.back().id); }, "glossary -;"},
        {"a QC item's note", nothing,
         [](Fixture& f) {
             // The edit lands on a record of the built-in team while the changes are computed for
             // `t_a`, so the summary is empty although the store did change.
             f.store.setActiveTeam(std::string(state::builtInTeamId));
             f.store.updateQC(f.store.state().qc[0].id, {.note = "ok"});
         },
         ""},  // another team's record: not this team's op
        {"the layout, the active view", nothing, [](Fixture& f) { f.store.setEditorLayout("stack"); }, ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own store, so records left by one case cannot appear among the
        // changes of the next.
        Fixture f;
        c.prepare(f);
        // The store argument is ignored because the operation needs the whole fixture, and that
        // holds the same store.
        const auto changes = f.changesOf([&](state::Store&) { c.operation(f); });
        EXPECT_EQ(summary(changes), c.expected) << c.what;
    }
}

TEST(LocalChanges, ANewProjectSendsItsEpisodesAndStagesAfterIt) {
    Fixture f;
    const auto changes = f.changesOf([](state::Store& s) { s.addProject("P", "tv"); });
    // A fatal check, because the lines below read the first three entries by index. Their order
    // matters too: a parent comes before the records that refer to it.
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, "project");
    EXPECT_EQ(changes[1].kind, "episode");
    EXPECT_EQ(changes[1].set["order"], 0);
    EXPECT_EQ(changes[2].kind, "stage");
    // A stage has no id of its own making: it is the episode's id, a colon and the stage's key, as
    // in the ":tl" checked below.
    EXPECT_EQ(changes[2].id, changes[1].id + ":" + changes[2].set["key"].get<std::string>());
    // Setting one stage is one op of one field.
    const std::string episodeId = changes[1].id;
    const auto stage =
        f.changesOf([&](state::Store& s) { s.setEpisodeRole(episodeId, "tl", {.status = "doing"}); });
    ASSERT_EQ(stage.size(), 1u);
    EXPECT_EQ(stage[0].id, episodeId + ":tl");
    EXPECT_EQ(stage[0].set, (Json{{"status", "doing"}}));
}

TEST(LocalChanges, AnImportReplacesTheDocumentAndItsSegments) {
    Fixture f;
    // The id is copied out because the import replaces the document it is read from.
    const std::string oldDoc = f.doc().id;
    const auto changes = f.changesOf([](state::Store& s) {
        s.importSubtitleText(
            "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n3\n"
            "00:00:05,000 --> 00:00:06,000\nC\n",
            "b.srt");
    });
    const std::string newDoc = f.doc().id;
    ASSERT_NE(oldDoc, newDoc);
    // That makes ten changes: the removal at index 0, the new document at 1, its lines at 2 to 4
    // and the segments at 5 to 9. The two old lines get no removals of their own; only their
    // document and their segments are removed.
    ASSERT_EQ(changes.size(), 1u + 1 + 3 + 2 + 3);  // old doc, new doc, 3 lines, 2 old and 3 new segments
    EXPECT_TRUE(changes[0].remove);
    EXPECT_EQ(changes[0].id, oldDoc);
    EXPECT_EQ(changes[1].id, newDoc);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(changes[2 + i].kind, "line");
        EXPECT_EQ(changes[2 + i].set["order"], i);
        EXPECT_EQ(changes[2 + i].set["documentId"], newDoc);
    }
    std::size_t added = 0, removed = 0;
    // Only the numbers of added and removed segments are checked, not how the two kinds are
    // interleaved, so each entry is counted into one of two totals.
    for (std::size_t i = 5; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].kind, "segment");
        (changes[i].remove ? removed : added)++;
        if (!changes[i].remove) {
            EXPECT_EQ(changes[i].set["documentId"], newDoc);
        }
    }
    EXPECT_EQ(added, 3u);
    EXPECT_EQ(removed, 2u);
}

TEST(LocalChanges, AnAppendedLineIsOrderedAfterTheConfirmedOnes) {
    Fixture f;
    SubtitleDoc doc = f.doc();
    // The orders 10 and 20 are stored before `changesOf` takes its snapshot, so they count as the
    // old state and yield no changes themselves.
    doc.events.update(0, [](SubtitleEvent& e) { e.order = 10; });
    doc.events.update(1, [](SubtitleEvent& e) { e.order = 20; });
    f.store.setSubtitle(doc);
    const auto changes = f.changesOf([&](state::Store& s) {
        SubtitleDoc d = f.doc();
        // The new line is given no order here. It is sent with 21, one more than the highest order
        // present, and the single change shows that the two older lines are not renumbered.
        d.events.push_back({.id = "ln_new", .start = 5000, .end = 6000, .text = "三"});
        s.setSubtitle(d);
    });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].set["order"], 21);
}

TEST(Outbox, WaitingOpsOfARecordMergeButOpsInFlightStay) {
    // The 7 is the team's revision, which each op added from now on takes as its base.
    TeamSync sync{team, "c1", 7};
    auto text = [](const char* id, const char* value) { return Change{"line", id, Json{{"text", value}}}; };
    // The last argument is the highest op number already in flight. With 0 nothing has been sent,
    // so every waiting op may still be changed.
    addToOutbox(sync, {text("l1", "a")}, 0);
    // Both changes fold into op 1: the later text replaces "a" with "ab", and `start` joins it as
    // a second field.
    addToOutbox(sync, {text("l1", "ab"), {"line", "l1", Json{{"start", 5}}}}, 0);
    ASSERT_EQ(sync.outbox.size(), 1u);
    // The outbox keeps the fields as JSON text, so they are parsed first and the comparison does
    // not depend on key order.
    EXPECT_EQ(Json::parse(sync.outbox[0].set), (Json{{"text", "ab"}, {"start", 5}}));
    EXPECT_EQ(sync.outbox[0].base, 7);
    // Op 1 goes out; the next edit waits in an op of its own.
    addToOutbox(sync, {text("l1", "abc")}, 1);
    // Op 1 is in flight and must stay as it was sent, so "abc" opens op 2 rather than merging into
    // it.
    ASSERT_EQ(sync.outbox.size(), 2u);
    EXPECT_EQ(sync.outbox[1].op, 2);
    // A removal takes over the waiting op.
    addToOutbox(sync, {{"line", "l1", Json::object(), true}}, 1);
    // The removal turns op 2 into a removal instead of adding an op 3. The fields that were
    // waiting there are gone, and `set` is an empty string, not an empty object.
    ASSERT_EQ(sync.outbox.size(), 2u);
    EXPECT_TRUE(sync.outbox[1].remove);
    EXPECT_EQ(sync.outbox[1].set, "");
    // A batch holds ops of one base only.
    sync.rev = 9;
    addToOutbox(sync, {text("l2", "x")}, 2);
    EXPECT_EQ(nextBatch(sync.outbox, 100), 2u);
    EXPECT_EQ(nextBatch(sync.outbox, 1), 1u);
}

TEST(RemoteChanges, PulledRecordsGoUnderWaitingOps) {
    Fixture f;
    const std::string docId = f.doc().id;
    const std::string first = f.doc().events[0].id, second = f.doc().events[1].id;
    TeamSync sync{team, "c1"};
    // The op goes into the outbox only; the store is not edited. The document therefore still says
    // "一", which tells a field that was left alone from one that was overwritten with either
    // side's text.
    addToOutbox(sync, {{"line", first, Json{{"text", "mine"}}}}, 0);
    // `applyRemote` changes the state it is given, so it works on a copy and the fixture's store
    // keeps the old glossary size for the comparison below.
    AppState state = f.store.state();
    const std::vector<RemoteRecord> pulled = {
        {"line", first, false,
         Json{{"text", "theirs"}, {"start", 1500}, {"documentId", docId}, {"order", 0}}},
        {"line", second, true},
        {"line", "ln_x", false, Json{{"text", "新"}, {"start", 9000}, {"documentId", docId}, {"order", 5}}},
        {"glossary", "g1", false, Json{{"src", "a"}, {"dst", "b"}, {"note", ""}}},
        {"glossary", "g2", false, Json{{"src", 5}}}};  // does not fit: left out
    applyRemote(state, team, pulled, pendingOf(sync.outbox, recordKeys(pulled)));
    const SubtitleDoc& doc = *state::teamDocument(state, team);
    // Two lines, less the removed second one, plus `ln_x`, makes two again.
    ASSERT_EQ(doc.events.size(), 2u);
    EXPECT_EQ(doc.events[0].text, "一");  // the waiting op's field stays
    // Protection is per field, not per record: `text` is waiting and is skipped, while `start` of
    // the same pulled record goes in.
    EXPECT_EQ(doc.events[0].start, 1500);
    EXPECT_EQ(doc.events[1].id, "ln_x");
    // Only `g1` is added; `g2`, whose `src` is a number, leaves the others unaffected.
    ASSERT_EQ(state.glossary.size(), f.store.state().glossary.size() + 1);
    EXPECT_EQ(state.glossary.back().teamId, team);
}

TEST(RemoteChanges, PulledLinesOfADocumentReplacedHereDoNotBringItBack) {
    Fixture f;
    // A copy, because the import below replaces this document and its id and line ids are still
    // needed.
    const SubtitleDoc old = f.doc();
    const AppState before = f.store.state();
    f.store.importSubtitleText("1\n00:00:01,000 --> 00:00:02,000\n新\n", "b.srt");
    TeamSync sync{team, "c1"};
    // The outbox now holds the removal of the old document along with the records of the new one,
    // just as a real import would leave it.
    addToOutbox(sync, localChanges(before, f.store.state(), team), 0);
    AppState state = f.store.state();
    const std::vector<RemoteRecord> pulled = {
        {"line", old.events[1].id, false, Json{{"text", "theirs"}, {"documentId", old.id}, {"order", 1}}}};
    applyRemote(state, team, pulled, pendingOf(sync.outbox, recordKeys(pulled)));
    const SubtitleDoc& doc = *state::teamDocument(state, team);
    // The pulled line names the old document. It must neither bring that document back nor slip
    // into the new one, so the id and the single line are those of the import.
    EXPECT_EQ(doc.id, f.doc().id);
    ASSERT_EQ(doc.events.size(), 1u);
    EXPECT_EQ(doc.events[0].text, "新");
}

TEST(RemoteChanges, LinesBeforeTheirDocumentMakeItTheTeamsAndSortByOrder) {
    // The state starts empty, so the first pulled line refers to a document nobody has yet. The
    // lines also come in reverse order, `l2` before `l1`.
    AppState state;
    applyRemote(state, team,
                {{"line", "l2", false, Json{{"text", "二"}, {"documentId", "d9"}, {"order", 2}}},
                 {"line", "l1", false, Json{{"text", "一"}, {"documentId", "d9"}, {"order", 1}}},
                 {"document", "d9", false, Json{{"name", "x.ass"}, {"format", "ass"}}}},
                {});
    const SubtitleDoc* doc = state::teamDocument(state, team);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->id, "d9");
    // The name arrives with the last record and is filled in without losing the two lines that
    // came earlier.
    EXPECT_EQ(doc->name, "x.ass");
    ASSERT_EQ(doc->events.size(), 2u);
    EXPECT_EQ(doc->events[0].id, "l1");
}

TEST(FirstSync, SampleRecordsStayOutOfATeamTheServerHolds) {
    state::Store store;
    store.finishLoad(std::nullopt);
    const std::string builtIn = state::builtInTeamId;
    // The last argument says that the server already holds the team. Untouched sample records are
    // then listed as dropped instead of being uploaded.
    FirstUpload fresh = firstUpload(store.state(), builtIn, true);
    EXPECT_TRUE(fresh.upload.empty());
    EXPECT_FALSE(fresh.dropped.empty());
    // An edited record is the user's work: it goes up.
    store.updateQC(store.state().qc[0].id, {.status = "pass"});
    store.addGlossary("新", "新", "");
    FirstUpload edited = firstUpload(store.state(), builtIn, true);
    // Only the edited QC item and the new term go up. They come out grouped by kind, glossary
    // first, although the QC item was edited first.
    ASSERT_EQ(edited.upload.size(), 2u);
    EXPECT_EQ(edited.upload[0].kind, "glossary");
    EXPECT_EQ(edited.upload[1].kind, "qc");
    // Into an empty team everything goes.
    EXPECT_TRUE(firstUpload(store.state(), builtIn, false).dropped.empty());
}

TEST(FirstSync, ATeamHoldingOnlyTheServersOwnRecordsTakesThisInstallations) {
    state::Store store;
    store.finishLoad(std::nullopt);
    const std::string builtIn = state::builtInTeamId;
    std::vector<RemoteRecord> server;
    // A separately built seed plays the server's own records. They are converted to pulled records
    // that are not removals, as if the server had just sent them.
    for (WireRecord& record : teamRecords(state::buildSeed(5), builtIn))
        server.push_back({record.kind, record.id, false, record.fields});
    const std::size_t local = teamRecords(store.state(), builtIn).size();

    // The last argument is true when the server's records are only its own, so they may be
    // replaced by what this installation holds.
    FirstSync untouched = firstSync(store.state(), builtIn, server, true);
    EXPECT_TRUE(untouched.replaced);
    EXPECT_TRUE(untouched.dropped.empty());
    // The default preset has one id everywhere: sent, not removed.
    ASSERT_EQ(untouched.upload.size(), server.size() - 1 + local);
    EXPECT_TRUE(untouched.upload.front().remove);  // the server's go first
    EXPECT_FALSE(untouched.upload.back().remove);

    // With false the team has been worked on, so the server's records stand: nothing is sent and
    // each local record is reported as dropped.
    FirstSync worked = firstSync(store.state(), builtIn, server, false);
    EXPECT_FALSE(worked.replaced);
    EXPECT_TRUE(worked.upload.empty());
    EXPECT_EQ(worked.dropped.size(), local);

    // Nothing of the team here: the server's records simply come in.
    FirstSync empty = firstSync(store.state(), "t_new", server, true);
    EXPECT_FALSE(empty.replaced);
    EXPECT_TRUE(empty.upload.empty());
}

}  // namespace
}  // namespace qelvo::sync
