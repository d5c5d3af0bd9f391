/*
 * Follows the saved state through whole lives of the program: start, change, save, stop and start
 * again. Each ProgramRun is one such life, and destroying it stands for closing the program.
 * Loads, saves and key lookups report back through the dispatcher, so the tests pump it until a
 * condition holds. In between, they read, replace or damage the stored text and the device key
 * directly, then check whether the next load restores the state, falls back to the seed or waits.
 */
#include "state/persistence.h"

#include "state/device_key.h"
#include "state/sealed_state.h"
#include "state/secret_service_storage.h"
#include "state/seed.h"
#include "state/sqlite_storage.h"
#include "state/store.h"
#include "state/team_document.h"
#include "support.h"

#include <gtest/gtest.h>

#include <regex>

namespace qelvo::state {
namespace {

using namespace std::chrono_literals;
using testing::pumpFor;
using testing::pumpUntil;

// One run of the program: a store, its storage file and its writer.
struct ProgramRun {
    // The order of the members matters, as they are destroyed from the last to the first. The
    // subscription ends before `statuses` goes, and `persistence` ends while the storage and the
    // store it works with still exist, which lets it write its last changes.
    Store store;
    SqliteKeyValueStorage kv;
    Persistence persistence;
    std::vector<PersistenceStatus::Kind> statuses;
    platform::Subscription statusSeen;

    // The short retry delay lets a test see several attempts within a few hundred milliseconds.
    ProgramRun(const std::filesystem::path& file, CredentialStorage& credentials, platform::Dispatcher& ui)
        : kv(file), persistence(kv, credentials, ui, {.retryDelay = 100ms}) {
        // Subscribed before attach, so that the first status is recorded too.
        statusSeen =
            persistence.subscribe([this](const PersistenceStatus& s) { statuses.push_back(s.kind); });
        persistence.attach(store);
    }
};

// Persistence against a real SQLite file and the real Secret Service.
struct PersistenceTest : ::testing::Test {
    platform::VirtualTimeDispatcher ui;
    testing::TempDir dir;
    std::filesystem::path file = dir.path / "storage.sqlite3";
    std::unique_ptr<SecretServiceCredentialStorage> secrets;
    // Wraps `secrets`, so it is declared after it and destroyed first.
    std::unique_ptr<testing::PrefixedCredentials> credentials;

    void SetUp() override {
        QELVO_NEED_SECRET_SERVICE();
        secrets = std::make_unique<SecretServiceCredentialStorage>(ui);
        // A new prefix for each test keeps its key apart from those of other tests and of an
        // installed program in the same service.
        credentials = std::make_unique<testing::PrefixedCredentials>(*secrets, newId("qelvo.test") + ".");
    }
    void TearDown() override {
        // If SetUp ended before the credentials were made, there is no key to remove. Otherwise
        // the key would stay behind in the real service.
        if (credentials) removeKey();
    }

    // Pass false when the store is not expected to become ready, since the wait would then fail
    // the test. The run is made on the heap because its subscription holds `this`, so it must not
    // move.
    std::unique_ptr<ProgramRun> start(bool waitReady = true) {
        auto run = std::make_unique<ProgramRun>(file, *credentials, ui);
        if (waitReady) {
            EXPECT_TRUE(pumpUntil(ui, [&] { return run->store.ready(); }));
        }
        return run;
    }

    // The lookup answers through a callback, so the dispatcher is pumped until it has come. Any
    // answer other than Found, a failed lookup included, gives nullopt.
    std::optional<std::string> keyText() {
        std::optional<CredentialLookup> r;
        credentials->lookup(deviceKeyName, [&](CredentialLookup x) { r = std::move(x); });
        EXPECT_TRUE(pumpUntil(ui, [&] { return r.has_value(); }));
        if (!r || r->kind != CredentialLookup::Kind::Found) return std::nullopt;
        return r->value;
    }
    void putKey(const std::string& text) {
        bool done = false;
        // `done` takes the result of the write, so a refused write ends in a failed wait.
        credentials->store(deviceKeyName, text, [&](CredentialWrite w) { done = w.ok; });
        ASSERT_TRUE(pumpUntil(ui, [&] { return done; }));
    }
    void removeKey() {
        bool done = false;
        credentials->remove(deviceKeyName, [&](CredentialWrite) { done = true; });
        pumpUntil(ui, [&] { return done; });
    }

    // Opens the file separately from any run in progress, so it sees what has reached the storage
    // and not what a run still holds in memory.
    std::optional<std::string> storedText() { return SqliteKeyValueStorage(file).read(stateKey); }
    void putStoredText(const std::string& text) { SqliteKeyValueStorage(file).write(stateKey, text); }

    // Nothing is returned when the text or the key is missing, the key does not parse, or the text
    // does not open under it.
    std::optional<Json> storedJson() {
        auto text = storedText();
        auto keyTextValue = keyText();
        if (!text || !keyTextValue) return std::nullopt;
        auto key = parseDeviceKey(*keyTextValue);
        return key ? openState(*text, *key) : std::nullopt;
    }

    // Waits until the stored value opens to exactly `state`.
    bool waitStored(const AppState& state) {
        // Converted once before waiting: `state` is usually the live state of a store, and the
        // target must not move with it.
        Json expected = toJson(state);
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            pumpFor(ui, 20ms);
            // An empty result, as before the first save, does not equal the expected JSON and just
            // leads to another round.
            if (storedJson() == expected) return true;
        }
        return false;
    }
};

TEST_F(PersistenceTest, FirstStartSavesTheSeedUnderANewKey) {
    auto run = start();
    EXPECT_TRUE(waitStored(run->store.state()));
    EXPECT_TRUE(std::regex_match(keyText().value_or(""), std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(run->persistence.status().kind, PersistenceStatus::Kind::Saved);
}

TEST_F(PersistenceTest, ARestartComesBackToTheLastState) {
    Json before;
    {
        auto run = start();
        run->store.set(StatePatch{.activeView = "qc"});
        run->store.setActiveTeam("t_b");
        run->store.setEditorLayout("tb");
        run->store.addGlossary("先生", "老师", "");
        // Taken after the last change, so it is the state the second run must come back to.
        before = toJson(run->store.state());
        ASSERT_TRUE(waitStored(run->store.state()));
    }
    std::string firstText = *storedText();
    auto run = start();
    EXPECT_EQ(toJson(run->store.state()), before);
    EXPECT_EQ(run->store.state().activeView, "qc");
    EXPECT_EQ(run->store.state().activeTeamId, "t_b");
    EXPECT_EQ(run->store.state().editorLayout, "tb");
    // Rewritten right after loading, under a new initialisation vector.
    EXPECT_TRUE(pumpUntil(ui, [&] { return storedText() != firstText; }));
    EXPECT_EQ(storedJson(), before);
}

TEST_F(PersistenceTest, TopLevelFieldsMissingFromTheStoredStateTakeSeedValues) {
    Json stored;
    {
        auto run = start();
        run->store.setEditorLayout("tb");
        // These values differ from the seed's "lr" and empty list, so it shows later whether they
        // came from the file or from the seed.
        run->store.addMuxJob({"draft", "Vol1", "o.mkv", {}, {}, {}, {}});
        run->store.set(StatePatch{.activeView = "mux"});
        ASSERT_TRUE(waitStored(run->store.state()));
        stored = toJson(run->store.state());
    }
    Json partial = stored;
    partial.erase("editorLayout");
    partial.erase("muxJobs");
    auto key = parseDeviceKey(*keyText());
    // Sealed under the key the first run made. Under another key the text would not open, and the
    // whole state would be the seed's, not just the two missing fields.
    putStoredText(*seal(stateText(partial), *key));

    auto run = start();
    const AppState& s = run->store.state();
    EXPECT_EQ(s.editorLayout, "lr");
    EXPECT_TRUE(s.muxJobs.empty());
    EXPECT_EQ(s.activeView, "mux");
    // A new seed gets new project ids, so equality means the projects were loaded.
    EXPECT_EQ(toJson(s)["projects"], stored["projects"]);
}

// A state saved while the installation had one document for every team.
TEST_F(PersistenceTest, TheDocumentOfAnEarlierStoredStateBecomesTheActiveTeams) {
    {
        auto run = start();  // makes the device key
        ASSERT_TRUE(waitStored(run->store.state()));
    }
    // The older form: one document under `subtitle`, with neither an id nor a team. The active
    // team is "t_b", which the document is expected to take over.
    const std::string earlier =
        R"({"projects":[],"activeProjectId":"","subtitle":{"name":"ep1.ass","format":"ass","events":[)"
        R"({"id":"ev_1","start":1000,"end":2000,"text":"一","style":"Default"},)"
        R"({"id":"ev_2","start":3000,"end":4000,"text":"二","comment":true}],"styles":[{"name":"Default",)"
        R"("fontname":"Arial","fontsize":48,"primaryColour":"&H00FFFFFF","bold":false,"italic":false,)"
        R"("alignment":2}]},"glossary":[],"segments":[{"id":"seg_1","index":0,"source":"一","target":"One",)"
        R"("status":"translated","teamId":"t_b"}],"presets":[],"sourceJobs":[],"muxJobs":[],"qc":[],)"
        R"("activeView":"subtitle","activeTeamId":"t_b","editorLayout":"lr"})";
    auto key = parseDeviceKey(*keyText());
    putStoredText(*seal(earlier, *key));

    auto run = start();
    const AppState& s = run->store.state();
    ASSERT_EQ(s.subtitles.size(), 1u);
    const SubtitleDoc& doc = s.subtitles[0];
    // Compares addresses: the active document is the very entry in the list, not an equal one.
    EXPECT_EQ(activeDocument(s), &doc);
    EXPECT_EQ(doc.teamId, "t_b");
    EXPECT_TRUE(doc.id.starts_with("doc_"));
    EXPECT_EQ(doc.name, "ep1.ass");
    ASSERT_EQ(doc.events.size(), 2u);
    EXPECT_EQ(doc.events[1].comment, true);
    EXPECT_EQ(s.segments[0].target, "One");
    // Written back at once in the present form, under the id it was given.
    ASSERT_TRUE(waitStored(s));
    EXPECT_FALSE(storedJson()->contains("subtitle"));
    // The id is made while loading, so it has to be saved as well, or the document would get
    // another one at the next start.
    EXPECT_EQ(storedJson()->at("subtitles")[0]["id"], doc.id);
}

TEST_F(PersistenceTest, AnUnreadableStoredStateGivesTheSeedWhichIsWrittenOverIt) {
    struct Case {
        const char* what;
        // Gets the valid key too, so that a case can seal unsuitable content properly and be
        // refused only after it has been opened.
        std::function<std::string(const std::string& stored, const DeviceKey& key)> damage;
    } cases[] = {
        {"one character changed",
         [](const std::string& s, const DeviceKey&) {
             std::string t = s;
             // Character 40 belongs to decoded byte 30, past the 12 bytes of the IV. Both letters
             // are valid base64, so the text still decodes and fails on the tag.
             t[40] = t[40] == 'x' ? 'y' : 'x';
             return t;
         }},
        {"not base64", [](const std::string&, const DeviceKey&) { return std::string("%%%"); }},
        {"too short", [](const std::string&, const DeviceKey&) { return std::string("AAAA"); }},
        {"not an object", [](const std::string&, const DeviceKey& k) { return *seal("[1]", k); }},
    };
    // The cases share one file and one key: each begins from the state that the case before it
    // recovered to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string oldProject;
        {
            auto run = start();
            run->store.set(StatePatch{.activeView = "qc"});
            oldProject = run->store.state().projects.front().id;
            ASSERT_TRUE(waitStored(run->store.state()));
        }
        auto key = parseDeviceKey(*keyText());
        putStoredText(c.damage(*storedText(), *key));
        auto run = start();
        EXPECT_EQ(run->store.state().activeView, "dashboard");
        // The seed's project ids are new each time, so a different id shows a fresh seed and not
        // the old state with its view reset.
        EXPECT_NE(run->store.state().projects.front().id, oldProject);
        // The damaged text is replaced by a state that opens again under the key.
        EXPECT_TRUE(waitStored(run->store.state()));
    }
}

TEST_F(PersistenceTest, ADeletedDeviceKeyGivesTheSeedUnderANewKey) {
    std::string oldKey;
    {
        auto run = start();
        run->store.set(StatePatch{.activeView = "qc"});
        ASSERT_TRUE(waitStored(run->store.state()));
        oldKey = *keyText();
    }
    // The stored text stays in place, but the key it was sealed under is gone, so it can no longer
    // be opened.
    removeKey();
    auto run = start();
    EXPECT_EQ(run->store.state().activeView, "dashboard");
    EXPECT_TRUE(waitStored(run->store.state()));
    EXPECT_NE(keyText(), oldKey);
}

TEST_F(PersistenceTest, TheNewestSnapshotWinsWhileSavesAreInFlight) {
    auto run = start();
    // A large document makes each save slow enough for changes to pile up.
    std::string srt;
    for (int i = 0; i < 3000; ++i) {
        srt += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n第 " + std::to_string(i) +
               " 行字幕\n\n";
    }
    run->store.importSubtitleText(srt, "big.srt");
    for (int i = 0; i < 200; ++i) {
        run->store.set(StatePatch{.activeView = "v" + std::to_string(i)});
        // Mixes edits inside a list, at 0, 50, 100 and 150, with the changes of a single field.
        if (i % 50 == 0) run->store.updateSegment(run->store.state().segments[i].id, {.target = "t"});
        // Pumps on every twentieth change only, so saves can report back now and then while the
        // changes between them pile up.
        if (i % 20 == 0) pumpFor(ui, 1ms);
    }
    EXPECT_TRUE(waitStored(run->store.state()));
    // Views on the way may never reach the file; what counts is that no older save lands after the
    // newest one.
    EXPECT_EQ(storedJson()->at("activeView"), "v199");
}

// Closing the program right after typing: the last changes handed over are
// written before the writer ends, even while a save of a large state runs.
TEST_F(PersistenceTest, TheLastChangesSurviveAnImmediateStop) {
    std::string srt;
    for (int i = 0; i < 3000; ++i)
        srt += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n第 行\n\n";
    {
        auto run = start();
        run->store.importSubtitleText(srt, "big.srt");
        ASSERT_TRUE(waitStored(run->store.state()));
        // No pumping after these changes: the run is destroyed at the closing brace, and it is up
        // to that to get "v4" written.
        for (int i = 0; i < 5; ++i) run->store.set(StatePatch{.activeView = "v" + std::to_string(i)});
    }
    auto run = start();
    EXPECT_EQ(run->store.state().activeView, "v4");
    // The whole document must be there too, not only the small field changed last.
    EXPECT_EQ(activeDocument(run->store.state())->events.size(), 3000u);
}

TEST_F(PersistenceTest, ADamagedDeviceKeyIsKeptAndNothingIsOverwritten) {
    std::string goodKey;
    {
        auto run = start();
        run->store.set(StatePatch{.activeView = "qc"});
        ASSERT_TRUE(waitStored(run->store.state()));
        goodKey = *keyText();
    }
    // Read after the run has ended, so no late save can change it and the comparison below is
    // exact.
    std::string stored = *storedText();
    putKey("not-a-key");
    // Does not wait for ready: with a key that cannot be parsed the store must stay as it is.
    auto run = start(false);
    EXPECT_TRUE(
        pumpUntil(ui, [&] { return run->persistence.status().kind == PersistenceStatus::Kind::KeyInvalid; }));
    // A change made now must not be saved, since that would replace a state that can still be
    // recovered.
    run->store.set(StatePatch{.activeView = "changed"});
    pumpFor(ui, 400ms);  // several retries
    EXPECT_FALSE(run->store.ready());
    EXPECT_FALSE(run->persistence.status().savesWork());
    EXPECT_EQ(storedText(), stored);
    // The unusable text is left alone too: putting a new key in its place would make the stored
    // state unreadable for good.
    EXPECT_EQ(keyText(), "not-a-key");

    putKey(goodKey);  // repaired by hand: the stored state comes back
    EXPECT_TRUE(pumpUntil(ui, [&] { return run->store.ready(); }));
    // The loaded state wins: "changed", set while the key was unusable, is gone.
    EXPECT_EQ(run->store.state().activeView, "qc");
    EXPECT_TRUE(
        pumpUntil(ui, [&] { return run->persistence.status().kind == PersistenceStatus::Kind::Saved; }));
}

// With credential storage that cannot be read at all (a double, since the
// real service is either there or not for the whole test run).
struct UnavailableCredentialsTest : ::testing::Test {
    platform::VirtualTimeDispatcher ui;
    testing::TempDir dir;
    std::filesystem::path file = dir.path / "storage.sqlite3";
    testing::FakeCredentials credentials{ui};
};

TEST_F(UnavailableCredentialsTest, NoKeyIsMadeAndTheStoredStateIsKept) {
    DeviceKey key = *makeDeviceKey();
    // Placed directly, which does not count in stores(), so the zeros checked later speak for the
    // program alone.
    credentials.put(deviceKeyName, deviceKeyText(key));
    AppState earlier = buildSeed();
    // Differs from the seed's "dashboard", so it shows that the stored state came back.
    earlier.activeView = "encode";
    std::string stored = *sealState(earlier, key);
    SqliteKeyValueStorage(file).write(stateKey, stored);
    credentials.setAvailable(false);

    ProgramRun run(file, credentials, ui);
    EXPECT_TRUE(pumpUntil(
        ui, [&] { return run.persistence.status().kind == PersistenceStatus::Kind::KeyUnavailable; }));
    run.store.set(StatePatch{.activeView = "qc"});
    pumpFor(ui, 400ms);
    EXPECT_FALSE(run.store.ready());
    // Storage that cannot be read does not mean there is no key. A new one here would lock out the
    // stored state.
    EXPECT_EQ(SqliteKeyValueStorage(file).read(stateKey), stored);
    EXPECT_EQ(credentials.stores(), 0);

    credentials.setAvailable(true);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.store.ready(); }));
    EXPECT_EQ(run.store.state().activeView, "encode");
    // Once loaded, the state is sealed again, so the text changes although the key checked below
    // stays the same.
    EXPECT_TRUE(pumpUntil(ui, [&] { return SqliteKeyValueStorage(file).read(stateKey) != stored; }));
    EXPECT_EQ(credentials.secrets().at(deviceKeyName), deviceKeyText(key));
    EXPECT_EQ(credentials.stores(), 0);
    EXPECT_TRUE(
        pumpUntil(ui, [&] { return run.persistence.status().kind == PersistenceStatus::Kind::Saved; }));
    // Several retries failed in between, yet the status is listed once: only a change of status is
    // reported.
    EXPECT_EQ(run.statuses,
              (std::vector{PersistenceStatus::Kind::KeyUnavailable, PersistenceStatus::Kind::Saved}));
}

TEST_F(UnavailableCredentialsTest, WithNothingStoredTheWorkWaitsForTheStorage) {
    credentials.setAvailable(false);
    ProgramRun run(file, credentials, ui);
    // Unlike the test above, there is no stored state to protect, so the program can be used at
    // once; only saving has to wait for a key.
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.store.ready(); }));  // nothing to read
    EXPECT_TRUE(pumpUntil(
        ui, [&] { return run.persistence.status().kind == PersistenceStatus::Kind::KeyUnavailable; }));
    run.store.set(StatePatch{.activeView = "qc"});
    pumpFor(ui, 300ms);
    // Without a key nothing is written at all, not even in an unsealed form.
    EXPECT_FALSE(SqliteKeyValueStorage(file).read(stateKey));
    EXPECT_TRUE(credentials.secrets().empty());

    credentials.setAvailable(true);  // the retry saves the newest state
    EXPECT_TRUE(pumpUntil(ui, [&] { return SqliteKeyValueStorage(file).read(stateKey).has_value(); }));
    // The key is made and stored only now, and the saved text must open under exactly that key.
    auto key = parseDeviceKey(credentials.secrets().at(deviceKeyName));
    EXPECT_EQ(openState(*SqliteKeyValueStorage(file).read(stateKey), *key)->at("activeView"), "qc");
}

}  // namespace
}  // namespace qelvo::state
