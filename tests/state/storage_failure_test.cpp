// Storage that fails: reads that fail are not taken for "nothing stored",
// writes that fail are tried again until the newest state is stored, and a
// stored state that does not open is kept aside before the seed replaces it.
// Against a double that fails on demand and a real SQLite file held under an
// exclusive lock by another connection.

#include "state/kept_state.h"
#include "state/persistence.h"
#include "state/sealed_state.h"
#include "state/seed.h"
#include "state/sqlite_storage.h"
#include "state/store.h"
#include "support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qelvo::state {
namespace {

using namespace std::chrono_literals;
using testing::pumpFor;
using testing::pumpUntil;
using Kind = PersistenceStatus::Kind;

constexpr std::int64_t fixedNow = 1714566896789;  // 2024-05-01T12:34:56.789Z

// Another connection to the file holding it exclusively, as a second writer
// or a stuck program would: reads and writes of other connections get "busy".
struct ExclusiveHold {
    // Null once released, which lets a test free the file early and the destructor run afterwards;
    // closing a null handle does nothing in SQLite.
    sqlite3* db = nullptr;
    explicit ExclusiveHold(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db);
        // The insert is never committed, so no 'held' row is left behind. In exclusive locking
        // mode the file lock outlives the transaction, so the rollback alone would not free the
        // file; closing the connection does.
        EXPECT_EQ(sqlite3_exec(db,
                               "PRAGMA locking_mode=EXCLUSIVE;"
                               "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                               "BEGIN EXCLUSIVE; INSERT INTO kv VALUES ('held', '1');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
    }
    ~ExclusiveHold() { release(); }
    void release() {
        if (db) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
};

TEST(SqliteStorageFailure, ALockedFileFailsInsteadOfReadingNothingAndOpensOnceFree) {
    testing::TempDir dir;
    auto file = dir.path / "storage.sqlite3";
    SqliteKeyValueStorage(file).write("k", "v");
    {
        ExclusiveHold hold(file);
        SqliteKeyValueStorage kv(file, 50ms);  // opened while held: cannot set itself up
        EXPECT_EQ(kv.lookup("k").kind, platform::StoredValue::Kind::Failed);
        // A key that was never stored must also give Failed while the file is locked. Absent would
        // claim something the storage could not check, and a caller could take it for a first
        // start.
        EXPECT_EQ(kv.lookup("never-there").kind, platform::StoredValue::Kind::Failed);
        EXPECT_FALSE(kv.keysWithPrefix("k"));
        EXPECT_FALSE(kv.write("k", "w"));
        hold.release();
        // The same object works again without being rebuilt, so an open that failed has to be
        // repeated on a later call.
        platform::StoredValue v = kv.lookup("k");
        EXPECT_EQ(v.kind, platform::StoredValue::Kind::Found);
        EXPECT_EQ(v.value, "v");
        EXPECT_EQ(kv.lookup("never-there").kind, platform::StoredValue::Kind::Absent);
        EXPECT_TRUE(kv.write("k", "w"));
    }
    // Once open under the write-ahead log, another writer holds back writes
    // only: they fail, and reads still find the value.
    SqliteKeyValueStorage kv(file, 50ms);
    sqlite3* writer = nullptr;
    sqlite3_open(file.c_str(), &writer);
    // Takes the write lock at once without changing anything. Under the write-ahead log that lock
    // stops other writers but not readers.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(kv.write("k", "x"));
    EXPECT_EQ(kv.read("k"), "w");
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_TRUE(kv.write("k", "x"));
}

TEST(SqliteStorageFailure, KeysWithAPrefixAreListedInOrder) {
    testing::TempDir dir;
    SqliteKeyValueStorage kv(dir.path / "storage.sqlite3");
    // Stored out of order to show that the result is sorted. The key "a%" shows that a prefix is
    // taken literally: as a LIKE pattern it would match every key here except "b.1".
    for (const char* k : {"a.2", "a.1", "a%", "b.1", "a"}) kv.write(k, "x");
    EXPECT_EQ(kv.keysWithPrefix("a."), (std::vector<std::string>{"a.1", "a.2"}));
    EXPECT_EQ(kv.keysWithPrefix("a%"), (std::vector<std::string>{"a%"}));
}

// The program's persistence over a storage and a credential double.
struct ProgramRun {
    // The order of these members matters, since they are destroyed from last to first: the
    // subscription ends before the vector its callback fills, and the persistence ends before the
    // store it is attached to.
    Store store;
    Persistence persistence;
    std::vector<Kind> statuses;
    platform::Subscription seen;
    ProgramRun(platform::KeyValueStorage& storage, CredentialStorage& credentials, platform::Dispatcher& ui)
        : persistence(storage, credentials, ui, {.retryDelay = 20ms, .clock = [] { return fixedNow; }}) {
        // Subscribed before attach, so no status that loading brings about can be missed. The
        // callback holds this, so a ProgramRun must stay where it was built.
        seen = persistence.subscribe([this](const PersistenceStatus& s) { statuses.push_back(s.kind); });
        persistence.attach(store);
    }
};

struct StorageFailureTest : ::testing::Test {
    // Declared before the credentials because they are built with a reference to it.
    platform::VirtualTimeDispatcher ui;
    testing::FakeCredentials credentials{ui};
    testing::FlakyStorage storage;
    DeviceKey key = *makeDeviceKey();

    // Puts the fixture's key where the persistence looks for it, so that what sealed() makes can
    // be opened by the program, and what the program stores can be opened by storedView().
    void SetUp() override { credentials.put(deviceKeyName, deviceKeyText(key)); }

    // A seed with another view. Since the plain seed shows "dashboard", the view alone tells
    // stored work from a fresh seed.
    std::string sealed(const std::string& activeView) {
        AppState s = buildSeed();
        s.activeView = activeView;
        return *sealState(s, key);
    }
    // Looks in the double directly, past the persistence. Empty means that nothing is stored or
    // that it does not open with the fixture's key.
    std::optional<std::string> storedView() {
        auto values = storage.values();
        auto it = values.find(stateKey);
        if (it == values.end()) return std::nullopt;
        auto json = openState(it->second, key);
        return json ? std::optional(json->at("activeView").get<std::string>()) : std::nullopt;
    }
};

TEST_F(StorageFailureTest, AFailingReadKeepsTheStateUnloadedAndIsTriedAgain) {
    std::string stored = sealed("encode");
    storage.put(stateKey, stored);
    storage.failReads(true);
    ProgramRun run(storage, credentials, ui);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::ReadFailed; }));
    // A change made before loading has finished must not reach the storage, where it would replace
    // work that has not been read yet. The view is "encode" after the load, so this change does
    // not survive it.
    run.store.set(StatePatch{.activeView = "qc"});
    // At 20ms a retry this leaves room for about ten, yet the statuses checked at the end hold
    // ReadFailed only once.
    pumpFor(ui, 200ms);  // many retries
    EXPECT_FALSE(run.store.ready());
    EXPECT_EQ(storage.writes(), 0);
    EXPECT_EQ(storage.values().at(stateKey), stored);

    storage.failReads(false);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.store.ready(); }));
    EXPECT_EQ(run.store.state().activeView, "encode");
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::Saved; }));
    EXPECT_EQ(storedView(), "encode");
    EXPECT_EQ(run.statuses, (std::vector{Kind::ReadFailed, Kind::Saved}));  // told once
}

TEST_F(StorageFailureTest, OneFailedReadIsRetriedWithoutTellingTheUser) {
    storage.put(stateKey, sealed("encode"));
    storage.failReads(true);
    ProgramRun run(storage, credentials, ui);
    // Shorter than the 20ms retry delay, so reads work again before a retry is due.
    pumpFor(ui, 5ms);
    storage.failReads(false);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::Saved; }));
    EXPECT_EQ(run.store.state().activeView, "encode");
    // Accepts both courses: only Saved, with no ReadFailed at all, or more than one status with
    // ReadFailed exactly once among them.
    EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), Kind::ReadFailed),
              run.statuses.size() > 1 ? 1 : 0);
}

TEST_F(StorageFailureTest, AStoredStateThatDoesNotOpenIsKeptAsideBeforeTheSeedIsSaved) {
    DeviceKey other = *makeDeviceKey();
    AppState earlier = buildSeed();
    // Properly sealed, but with a key the program does not have, so reading succeeds and opening
    // fails.
    std::string unreadable = *sealState(earlier, other);
    storage.put(stateKey, unreadable);
    ProgramRun run(storage, credentials, ui);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::Saved; }));
    EXPECT_EQ(run.store.state().activeView, "dashboard");
    EXPECT_EQ(storedView(), "dashboard");
    // The kept key is the state key, ".kept." and the UTC time to the millisecond, which is how a
    // state kept aside is later found by its time.
    EXPECT_EQ(keptStateKey(fixedNow), "qelvo.state.v1.kept.2024-05-01T12:34:56.789Z");
    EXPECT_EQ(storage.values().at(keptStateKey(fixedNow)), unreadable);
}

TEST_F(StorageFailureTest, WhenTheUnreadableStateCannotBeKeptAsideNothingIsWrittenOverIt) {
    storage.put(stateKey, "damaged");
    // Makes the copy to the kept key fail too. The seed may replace the stored text only after
    // that copy has succeeded, because until then it is the only one.
    storage.failWrites(true);
    ProgramRun run(storage, credentials, ui);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::WriteFailed; }));
    pumpFor(ui, 100ms);
    EXPECT_FALSE(run.store.ready());
    EXPECT_EQ(storage.values().at(stateKey), "damaged");

    storage.failWrites(false);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::Saved; }));
    EXPECT_EQ(storage.values().at(keptStateKey(fixedNow)), "damaged");
}

TEST_F(StorageFailureTest, FailedWritesAreTriedAgainUntilTheNewestStateIsStored) {
    ProgramRun run(storage, credentials, ui);
    // Nothing is stored at first, so the seed is saved straight away; that is the "dashboard"
    // found in storage further down.
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::Saved; }));
    storage.failWrites(true);
    run.store.set(StatePatch{.activeView = "qc"});
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::WriteFailed; }));
    // The count includes attempts that fail, so it grows while the storage refuses writes and
    // stands still once the state is stored.
    int failed = storage.writes();
    pumpFor(ui, 100ms);
    EXPECT_GT(storage.writes(), failed);  // still trying
    run.store.set(StatePatch{.activeView = "mux"});
    pumpFor(ui, 50ms);
    EXPECT_EQ(storedView(), "dashboard");

    storage.failWrites(false);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::Saved; }));
    // The "qc" change was never stored; a retry writes the state as it is by then, not the one
    // whose write first failed.
    EXPECT_EQ(storedView(), "mux");
    int settled = storage.writes();
    pumpFor(ui, 100ms);
    EXPECT_EQ(storage.writes(), settled);  // no retries once stored
    EXPECT_EQ(run.statuses, (std::vector{Kind::Saved, Kind::WriteFailed, Kind::Saved}));
}

// The real program's storage on a file another connection holds at start-up:
// the stored work is neither replaced by the seed nor written over.
TEST_F(StorageFailureTest, AFileHeldAtStartUpIsLoadedOnceFreeAndItsWorkKept) {
    testing::TempDir dir;
    auto file = dir.path / "storage.sqlite3";
    std::string stored = sealed("encode");
    // The temporary closes its connection at the end of this statement, which leaves the file free
    // for the exclusive hold on the next line.
    SqliteKeyValueStorage(file).write(stateKey, stored);
    // Held by pointer so that the file can be freed in the middle of the test while the program
    // keeps running.
    auto hold = std::make_unique<ExclusiveHold>(file);
    SqliteKeyValueStorage kv(file, 20ms);
    ProgramRun run(kv, credentials, ui);
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::ReadFailed; }));
    run.store.set(StatePatch{.activeView = "qc"});
    pumpFor(ui, 100ms);
    EXPECT_FALSE(run.store.ready());

    hold.reset();
    EXPECT_TRUE(pumpUntil(ui, [&] { return run.persistence.status().kind == Kind::Saved; }));
    EXPECT_EQ(run.store.state().activeView, "encode");
    run.store.set(StatePatch{.activeView = "mux"});
    // Polls the file through a new connection each time, so "mux" is seen only once the write is
    // committed. storedView() would not do here, since it looks in the double and this run uses a
    // real file.
    EXPECT_TRUE(pumpUntil(ui, [&] {
        auto text = SqliteKeyValueStorage(file).read(stateKey);
        auto json = text ? openState(*text, key) : std::nullopt;
        return json && json->at("activeView") == "mux";
    }));
}

}  // namespace
}  // namespace qelvo::state
