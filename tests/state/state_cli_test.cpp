// qelvo-cli state export / import, run as a program against the real Secret
// Service and a storage file in a folder of the test's own.

#include "state/json.h"
#include "state/kept_state.h"
#include "state/sealed_state.h"
#include "state/sqlite_storage.h"
#include "state/storage_lock.h"
#include "support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace qelvo::state {
namespace {

// The code is the exit status, or -1 if the program did not exit normally; out holds standard
// output and standard error together.
struct Result {
    int code;
    std::string out;
};

struct StateCliTest : ::testing::Test {
    testing::TempDir dir;

    void SetUp() override { QELVO_NEED_SECRET_SERVICE(); }

    Result cli(const std::string& args, const std::string& env = "") {
        // The shell reads env as assignments for this one command, so it must come before the
        // program. QELVO_CLI is joined to its neighbours by the compiler and therefore has to be a
        // string literal.
        std::string command =
            "XDG_DATA_HOME='" + dir.path.string() + "' " + env + " " QELVO_CLI " " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        std::array<char, 4096> buffer;
        // Reads until fread returns 0 at the end of the output; closing earlier could cut the
        // program off while it is still writing.
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            out.append(buffer.data(), n);
        int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    std::string file(const std::string& name, const std::string& content) {
        auto path = dir.path / name;
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path reaches the program. Reusing a name replaces the old content.
        std::ofstream(path) << content;
        return path.string();
    }
};

TEST_F(StateCliTest, ImportThenExportGivesTheStateBack) {
    EXPECT_EQ(cli("state export").code, 1);  // nothing stored yet
    // Each field tests a different rule: the empty glossary and the null team must stay as given
    // instead of being filled from the seed, and the unknown field must be dropped.
    std::string state =
        file("state.json", R"({"activeView": "qc", "glossary": [], "activeTeamId": null, "later": 1})");
    Result imported = cli("state import " + state);
    ASSERT_EQ(imported.code, 0) << imported.out;
    Result exported = cli("state export");
    ASSERT_EQ(exported.code, 0) << exported.out;
    Json j = Json::parse(exported.out);
    EXPECT_EQ(j["activeView"], "qc");
    EXPECT_TRUE(j["glossary"].empty());
    EXPECT_TRUE(j["activeTeamId"].is_null());
    EXPECT_FALSE(j.contains("later"));
    EXPECT_EQ(j["qc"].size(), 9u);  // missing fields as a load would fill them
}

TEST_F(StateCliTest, ImportRefusesWhileTheProgramHoldsItsStorageAndExportStillWorks) {
    std::string first = file("first.json", R"({"activeView": "qc"})");
    ASSERT_EQ(cli("state import " + first).code, 0);
    {
        // What the running program holds for its whole life.
        StorageLock running(dir.path / "qelvo" / "storage.sqlite3");
        ASSERT_TRUE(running.held());
        // The lock is on the same path the program derives from XDG_DATA_HOME. It ends with this
        // block, which is why the third import succeeds.
        Result refused = cli("state import " + file("second.json", R"({"activeView": "mux"})"));
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.out.find("QELVO Tools is running"), std::string::npos) << refused.out;
        Result exported = cli("state export");
        ASSERT_EQ(exported.code, 0) << exported.out;
        // Still the first view, so the refused import left the stored state alone.
        EXPECT_EQ(Json::parse(exported.out)["activeView"], "qc");
    }
    EXPECT_EQ(cli("state import " + file("third.json", R"({"activeView": "mux"})")).code, 0);
}

TEST_F(StateCliTest, AFileThatIsNotAStateChangesNothing) {
    ASSERT_EQ(cli("state import " + file("ok.json", R"({"activeView": "mux"})")).code, 0);
    // Four ways to be wrong: not JSON, JSON but no object, a known field of the wrong type, and an
    // object with no field of a state.
    for (const char* bad : {"not json", "[1]", R"({"projects": 3})", R"({"other": 1})"}) {
        Result r = cli("state import " + file("bad.json", bad));
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_NE(r.out.find("bad.json"), std::string::npos) << r.out;
    }
    EXPECT_EQ(Json::parse(cli("state export").out)["activeView"], "mux");
}

TEST_F(StateCliTest, StatesKeptAsideAreListedAndExported) {
    EXPECT_EQ(cli("state kept").out, "");  // no storage yet: nothing kept
    ASSERT_EQ(cli("state import " + file("ok.json", R"({"activeView": "mux"})")).code, 0);
    auto storage = dir.path / "qelvo" / "storage.sqlite3";
    // A copy of the sealed text under a kept key opens with the same device key as the original.
    // The storage objects here are temporaries, closed before the program next runs.
    std::string sealed = *SqliteKeyValueStorage(storage).read(stateKey);
    // One kept while its key was away (it opens now), one damaged for good.
    SqliteKeyValueStorage(storage).write(keptStateKey(1714566896789), sealed);
    SqliteKeyValueStorage(storage).write(keptStateKey(1714570000000), "damaged");

    Result listed = cli("state kept");
    EXPECT_EQ(listed.code, 0);
    // The times come from the keys: 1714566896789 ms is 12:34:56.789 UTC, and 1714570000000 is
    // about 52 minutes later. Sizes are those of the stored text, so "damaged" counts 7 bytes.
    EXPECT_EQ(listed.out, "2024-05-01T12:34:56.789Z\t" + std::to_string(sealed.size()) +
                              " bytes\n2024-05-01T13:26:40.000Z\t7 bytes\n");
    Result opened = cli("state kept 2024-05-01T12:34:56.789Z");
    ASSERT_EQ(opened.code, 0) << opened.out;
    EXPECT_EQ(Json::parse(opened.out)["activeView"], "mux");
    // With --raw the stored text is printed without being opened, so even a damaged state can be
    // taken out.
    EXPECT_EQ(cli("state kept 2024-05-01T13:26:40.000Z --raw").out, "damaged\n");
    Result damaged = cli("state kept 2024-05-01T13:26:40.000Z");
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.out.find("does not open"), std::string::npos) << damaged.out;
    Result unknown = cli("state kept 1999-01-01T00:00:00.000Z");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.out.find("no kept state"), std::string::npos) << unknown.out;
}

TEST_F(StateCliTest, WithoutTheSecretServiceItFailsClearly) {
    std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus DISPLAY=";
    Result r = cli("state import " + file("ok.json", R"({"activeView": "mux"})"), noBus);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Secret Service is unavailable"), std::string::npos) << r.out;
    // This export runs with the normal bus again, so its failure comes from the empty storage: the
    // import did not fall back to storing the state unsealed.
    EXPECT_EQ(cli("state export").code, 1);  // nothing was written
}

}  // namespace
}  // namespace qelvo::state
