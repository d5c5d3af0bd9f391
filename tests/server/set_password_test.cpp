// `qelvo-server set-password`: a lost password set straight in the database.
#include "backends.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qelvo::server::testing {
namespace {

using nlohmann::json;

// Sets passwords by running the `set-password` command against a test database, then checks
// through a server on that database what still logs in. The fixture's tests keep a server running
// throughout, so a change must reach a live server, and a token issued before it must stop
// working. The last test stands apart with its own SQLite database, because it needs a path where
// no database exists yet.
class SetPassword : public ServedBackendTest {
protected:
    // `remove_all` accepts a directory that was not made, so a test that wrote no file passes here
    // too.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A file holding `text`.
    std::string file(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(dir);
        const auto path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the command opens the path.
        std::ofstream(path) << text;
        return path;
    }

    // Gives the exit status and the output. With `/dev/null` as input the command reads end of
    // file at once instead of waiting for someone to type.
    std::pair<int, std::string> setPassword(std::vector<std::string> args,
                                            const std::string& input = "/dev/null") {
        std::vector<std::string> full = {"set-password"};
        for (const auto& arg : db->serverArgs()) full.push_back(arg);
        full.insert(full.end(), args.begin(), args.end());
        return runServerCommand(full, input);
    }

    bool canLogin(const std::string& username, const std::string& password) {
        return server->call("POST", "/login", json{{"username", username}, {"password", password}}).ok();
    }

    // The process id keeps test processes running side by side out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qelvo-set-password-" + std::to_string(::getpid()));
};

TEST_P(SetPassword, SetsTheNewPasswordAndEndsTheSessions) {
    const auto [token, id] = server->registerMember("lin", "t_qelvo");
    // The file ends in a newline but the login below sends `brand-new-1` without one, so the line
    // end must not become part of the password.
    const auto done = setPassword({"lin", "--password-file", file("password", "brand-new-1\n")});
    ASSERT_EQ(done.first, 0) << done.second;
    EXPECT_EQ(done.second.find("brand-new-1"), std::string::npos) << "the password is echoed";
    EXPECT_EQ(server->call("GET", "/session", {}, token).status, 401);
    EXPECT_FALSE(canLogin("lin", "secret-lin"));
    EXPECT_TRUE(canLogin("lin", "brand-new-1"));

    // From standard input, for the administrator, whose sessions end as well.
    const auto fromInput = setPassword({"admin"}, file("typed", "typed-secret-2\r\n"));
    ASSERT_EQ(fromInput.first, 0) << fromInput.second;
    EXPECT_EQ(server->call("GET", "/session", {}, admin).status, 401);
    EXPECT_TRUE(canLogin("admin", "typed-secret-2"));
}

TEST_P(SetPassword, RefusesWithAReasonAndChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string says;
    };
    // Status 1 is a well-formed command that is refused, 2 a wrong command line. `12345` has five
    // characters, one under the minimum.
    const std::vector<Case> cases = {
        {{"ghost", "--password-file", file("ok", "brand-new-1")},
         "/dev/null",
         1,
         "no account named \"ghost\""},
        {{"lin", "--password-file", file("short", "12345\n")}, "/dev/null", 1, "6 to 256 characters"},
        {{"lin"}, "/dev/null", 1, "no password given"},
        {{"lin", "--password-file", (dir / "missing").string()},
         "/dev/null",
         1,
         "cannot read the password file"},
        {{}, "/dev/null", 2, "name the account"},
        {{"lin", "admin"}, "/dev/null", 2, "only one account"},
        {{"lin", "--listen", "127.0.0.1:0"}, "/dev/null", 2, "unknown option --listen"},
        {{"lin", "--password-file"}, "/dev/null", 2, "needs a value"},
    };
    server->registerMember("lin", "t_qelvo");
    for (const auto& c : cases) {
        const auto [status, output] = setPassword(c.args, c.input);
        SCOPED_TRACE(output);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(output.find(c.says), std::string::npos);
    }
    // The cases share one account, so a single login after the loop shows that none of them
    // changed its password.
    EXPECT_TRUE(canLogin("lin", "secret-lin"));
}

QELVO_ON_BOTH_BACKENDS(SetPassword);

TEST(SetPasswordCommand, TakesTheDatabaseFromTheEnvironmentAndNeverCreatesOne) {
    TestDatabase db(Backend::Sqlite);
    const std::string path = db.serverArgs().at(1);
    const auto password = std::filesystem::temp_directory_path() / ("qelvo-pw-" + std::to_string(::getpid()));
    std::ofstream(password) << "brand-new-1\n";

    // Must run before a server has created the file, or the refusal could not be seen.
    const auto missing =
        runServerCommand({"set-password", "admin", "--db", path, "--password-file", password});
    EXPECT_EQ(missing.first, 1);
    EXPECT_NE(missing.second.find("no database at"), std::string::npos) << missing.second;
    EXPECT_FALSE(std::filesystem::exists(path));

    { ServerProcess server(db); }  // creates the database and "admin"
    ::setenv("QELVO_SERVER_DB", path.c_str(), 1);
    // Without `--db`, the path can come only from the variable set above, which the command
    // inherits from this process.
    const auto done = runServerCommand({"set-password", "admin", "--password-file", password});
    ::unsetenv("QELVO_SERVER_DB");
    EXPECT_EQ(done.first, 0) << done.second;
    ServerProcess server(db);
    EXPECT_FALSE(server.login("admin", "brand-new-1").empty());
    std::filesystem::remove(password);
}

}  // namespace
}  // namespace qelvo::server::testing
