/*
 * Kills a saving process at random moments and checks that what it left on disk is still a whole
 * state. The parent test starts the disabled child test up to twenty times on one SQLite file and
 * one credential prefix, both passed in the environment. The child keeps saving counted changes
 * until SIGKILL; the parent then opens the stored state with the device key and checks its count.
 * Each round continues from the state stored before, so the count must not fall.
 */
#include "state/persistence.h"

#include "child_process.h"
#include "state/device_key.h"
#include "state/sealed_state.h"
#include "state/secret_service_storage.h"
#include "state/sqlite_storage.h"
#include "state/store.h"
#include "state/team_document.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>

namespace qelvo::state {
namespace {

using namespace std::chrono_literals;

// Each change appends one glossary entry and names the count in activeView,
// so a stored state is whole exactly when the two agree.
StatePatch countedChange(const AppState& s) {
    // The list is changed as a copy and handed over together with the view name: with two entries
    // held, the patch has three and "n3".
    SharedList<GlossaryEntry> glossary = s.glossary;
    glossary.push_back({newId("g"), "src", "dst", "", "t_qelvo"});
    return {.glossary = glossary, .activeView = "n" + std::to_string(glossary.size())};
}

TEST(CrashChild, DISABLED_SavesUntilKilled) {
    testing::markChildRan();
    platform::VirtualTimeDispatcher ui;
    SecretServiceCredentialStorage secrets(ui);
    // getenv gives null when a variable is not set, so this test has to be started by the parent.
    testing::PrefixedCredentials credentials(secrets, std::getenv("QELVO_CRASH_PREFIX"));
    Store store;
    SqliteKeyValueStorage kv(std::getenv("QELVO_CRASH_FILE"));
    Persistence persistence(kv, credentials, ui);
    persistence.attach(store);
    ASSERT_TRUE(testing::pumpUntil(ui, [&] { return store.ready(); }));
    // The large document makes saves longer. Later rounds load it from the file and do not import
    // it again.
    if (activeDocument(store.state())->events.size() < 500) {
        std::string srt;
        for (int i = 0; i < 500; ++i) {
            srt += std::to_string(i + 1) + "\n00:00:01,000 --> 00:00:02,000\n第 " + std::to_string(i) +
                   " 行字幕，写得长一点以便每次保存都够大\n\n";
        }
        store.importSubtitleText(srt, "big.srt");
    }
    for (;;) {  // until the parent kills us
        store.set(countedChange);
        testing::pumpFor(ui, 2ms);
    }
}

TEST(CrashSafety, AKilledWriterLeavesTheLastOrAnEarlierWholeState) {
    QELVO_NEED_SECRET_SERVICE();
    testing::TempDir dir;
    const std::string file = (dir.path / "storage.sqlite3").string();
    const std::string prefix = newId("qelvo.test") + ".";
    platform::VirtualTimeDispatcher ui;
    SecretServiceCredentialStorage secrets(ui);
    testing::PrefixedCredentials credentials(secrets, prefix);
    std::mt19937 random(std::random_device{}());

    std::size_t lastCount = 0;
    int roundsWithState = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t child = testing::spawnTest("CrashChild.DISABLED_SavesUntilKilled",
                                         {{"QELVO_CRASH_FILE", file}, {"QELVO_CRASH_PREFIX", prefix}});
        // Waits 500 to 1499 ms, so the kill falls at a different point of loading or saving each
        // round.
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + random() % 1000));
        kill(child, SIGKILL);
        // A child that ended by itself, even with an error code, fails here.
        ASSERT_EQ(testing::waitChild(child), -SIGKILL);

        auto stored = SqliteKeyValueStorage(file).read(stateKey);
        if (!stored) continue;  // killed before its first save
        DeviceKeyAccess key = testing::readDeviceKey(ui, credentials);
        ASSERT_EQ(key.kind, DeviceKeyAccess::Kind::Ready);
        std::optional<Json> state;
        state = openState(*stored, key.key);
        ASSERT_TRUE(state) << "the stored state does not open: a torn write";
        AppState loaded = appStateFromJson(*state, AppState{});
        ASSERT_FALSE(loaded.glossary.empty());
        std::size_t count = loaded.glossary.size();
        // With so few entries there may be no counted change in the state yet, and then the view
        // name carries no count.
        if (count > 2) {
            EXPECT_EQ(loaded.activeView, "n" + std::to_string(count)) << "a mixed state";
        }
        EXPECT_GE(count, lastCount) << "an older state came back";
        lastCount = count;
        ++roundsWithState;
    }
    // More than half the rounds must have found a state, or the test has shown little.
    EXPECT_GT(roundsWithState, 10);
    EXPECT_GT(lastCount, 2u);

    bool removed = false;
    // The key lives in the real credential service and would outlast the temporary directory.
    credentials.remove(deviceKeyName, [&](CredentialWrite) { removed = true; });
    testing::pumpUntil(ui, [&] { return removed; });
}

}  // namespace
}  // namespace qelvo::state
