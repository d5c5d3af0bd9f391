// Tokens, throttling, hostile input, TLS and the command line.
#include "backends.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qelvo::server::testing {
namespace {

using nlohmann::json;

// Binary mode keeps the bytes as they lie on disk, which the search for secrets in the database
// files depends on. A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Adds nothing to BackendTest but a suite name of its own; GetParam() is the backend each
// TestDatabase here is built on.
class Tokens : public BackendTest {};

TEST_P(Tokens, ExpireAfterTheirLifetime) {
    TestDatabase db(GetParam());
    // The lifetime is one second, so the first check has to come within a second of the login, and
    // the sleep of 1100 ms passes the end by 100 ms.
    ServerProcess server(db, {"--token-ttl", "1"});
    const std::string token = server.login("admin", adminPassword);
    EXPECT_TRUE(server.call("GET", "/session", {}, token).ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto expired = server.call("GET", "/session", {}, token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.msg(), "登录已失效，请重新登录");
}

TEST_P(Tokens, LogoutAndPasswordChangesRevokeThem) {
    TestDatabase db(GetParam());
    ServerProcess server(db);
    const std::string admin = server.login("admin", adminPassword);
    // Registering signs the user in as well, so `first` is already a session. The two logins use
    // "secret-lin" because registerMember() makes the password from "secret-" and the username.
    // That gives three live tokens for one user.
    const auto [first, id] = server.registerMember("lin", "t_qelvo");
    const std::string second = server.login("lin", "secret-lin");
    const std::string third = server.login("lin", "secret-lin");

    // Logout ends only the session whose token is sent. That token then fails even for another
    // logout, while `second`, which belongs to the same user, still works.
    EXPECT_TRUE(server.call("POST", "/logout", {}, first).ok());
    EXPECT_EQ(server.call("GET", "/session", {}, first).status, 401);
    EXPECT_EQ(server.call("POST", "/logout", {}, first).status, 401);
    EXPECT_TRUE(server.call("GET", "/session", {}, second).ok());

    // Changing one's own password ends the other sessions, not this one.
    ASSERT_TRUE(server
                    .call("PATCH", "/users/" + id,
                          json{{"password", "new-secret"}, {"currentPassword", "secret-lin"}}, second)
                    .ok());
    EXPECT_TRUE(server.call("GET", "/session", {}, second).ok());
    EXPECT_EQ(server.call("GET", "/session", {}, third).status, 401);
    EXPECT_EQ(server.call("POST", "/login", json{{"username", "lin"}, {"password", "secret-lin"}}).status,
              401);
    // Shows that the new password took effect, and opens another session beside `second`, so the
    // reset below has two sessions to end.
    const std::string fourth = server.login("lin", "new-secret");

    // A reset by an administrator ends them all.
    ASSERT_TRUE(server.call("PATCH", "/users/" + id, json{{"password", "reset-by-admin"}}, admin).ok());
    // The reset carried no currentPassword, unlike lin's own change, since the administrator's
    // token signed it. It also spares no session, whereas lin's own change kept the one it was
    // made from.
    EXPECT_EQ(server.call("GET", "/session", {}, second).status, 401);
    EXPECT_EQ(server.call("GET", "/session", {}, fourth).status, 401);

    EXPECT_EQ(server.call("GET", "/session").msg(), "请先登录");
    EXPECT_EQ(server.call("GET", "/session", {}, "not-a-token").status, 401);
}

class HostileInput : public BackendTest {};

// Every malformed request gets the envelope and a 4xx; the server stays up.
TEST_P(HostileInput, MalformedRequestsAreRefusedWithTheEnvelope) {
    TestDatabase db(GetParam());
    ServerProcess server(db, {"--login-limit-address", "100000"});
    const std::string admin = server.login("admin", adminPassword);
    // Builds a registration body in which only the arguments vary, so that a refusal can be traced
    // to the one field a case spoils. Only the identity "member" gets a real group id.
    auto reg = [](const std::string& username, const std::string& password, const std::string& identity,
                  const std::string& groupName) {
        return json{{"username", username},
                    {"password", password},
                    {"displayName", ""},
                    {"identity", identity},
                    {"groupId", identity == "member" ? "t_qelvo" : ""},
                    {"groupName", groupName}}
            .dump();
    };
    // `body` is text rather than JSON because some cases are not valid JSON at all. `signedIn`
    // decides whether the administrator's token goes along, so that a case meant to fail on its
    // content is not stopped with a 401 first.
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        bool signedIn;
        long status;
    };
    // The statuses differ by kind of fault. Broken JSON, wrong types and bad field values expect
    // 400. An id or name with a NUL in it is well-formed JSON that matches nothing, so those cases
    // expect 401, 404 or 409 according to the route. The last body is 100 * 1024 = 102400 blanks
    // and expects 413, not the 400 of unparsable text.
    const std::vector<Case> cases = {
        {"POST", "/login", "{bad", false, 400},
        {"POST", "/login", "[1, 2]", false, 400},
        {"POST", "/login", R"({"username": 1, "password": "x"})", false, 400},
        {"POST", "/login", R"({"username": "admin"})", false, 400},
        {"POST", "/register", reg("a", "123456", "member", ""), false, 400},
        {"POST", "/register", reg("a-b", "123456", "member", ""), false, 400},
        {"POST", "/register", reg("a b", "123456", "member", ""), false, 400},
        {"POST", "/register", reg(std::string(25, 'a'), "123456", "member", ""), false, 400},
        {"POST", "/register", reg("okname", "12345", "member", ""), false, 400},
        {"POST", "/register", reg("okname", "123456", "boss", ""), false, 400},
        {"POST", "/register", reg("okname", "123456", "manager", "  "), false, 400},
        {"POST", "/register", reg("okname", "123456", "manager", std::string(41, 'g')), false, 400},
        {"POST", "/register", "{\"username\": \"\xff\xfe\", \"password\": \"123456\"}", false, 400},
        {"POST", "/teams", R"({"name": [1]})", true, 400},
        {"POST", "/teams", R"({"name": "a\u0001b"})", true, 400},
        {"PATCH", "/teams/t_qelvo", "{}", true, 400},
        {"PATCH", "/teams/t_missing", R"({"name": "x"})", true, 404},
        {"PATCH", "/users/admin", R"({"perms": "all"})", true, 400},
        {"PATCH", "/users/admin", R"({"perms": {"qc": 1}})", true, 400},
        {"PATCH", "/users/admin", R"({"isAdmin": "yes"})", true, 400},
        {"PATCH", "/users/admin", R"({"displayName": 5})", true, 400},
        {"POST", "/teams/t_qelvo/members", R"({"username": null})", true, 400},
        {"GET", "/nothing-here", "", true, 404},
        {"DELETE", "/teams/%FF%FE", "", true, 404},
        {"DELETE", "/users/a%00b", "", true, 404},
        {"PATCH", "/teams/t_qelvo", R"({"ownerId": "a\u0000b"})", true, 409},
        {"POST", "/register",
         R"({"username": "okname", "password": "123456", "identity": "member", "groupId": "t\u0000"})", false,
         404},
        {"POST", "/login", R"({"username": "ad\u0000min", "password": "123456"})", false, 401},
        {"POST", "/login", std::string(100 * 1024, ' '), false, 413},
    };
    for (const auto& c : cases) {
        // callRaw() is needed here, since call() takes a JSON value and could not send broken
        // text.
        const auto r = server.callRaw(c.method, c.path, c.body, c.signedIn ? admin : "");
        // Names the case in each failure reported below. Cutting the body to 60 characters keeps
        // the 102400-byte case readable.
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 60));
        EXPECT_EQ(r.status, c.status);
        // A reply that is not JSON arrives as null, on which the checks after this one make no
        // sense, so the test ends here instead of going on.
        ASSERT_TRUE(r.body.is_object());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.body.contains("data"));
        EXPECT_FALSE(r.msg().empty());
    }
    EXPECT_TRUE(server.call("GET", "/health").ok());
    // One group is left, so none of the refused registrations and team requests created another on
    // the way to its error.
    EXPECT_EQ(server.call("GET", "/groups").data().size(), 1u);
}

QELVO_ON_BOTH_BACKENDS(Tokens);
QELVO_ON_BOTH_BACKENDS(HostileInput);

TEST(ServerSecurity, RepeatedFailedLoginsAreThrottledPerAccountAndPerAddress) {
    TestDatabase db(Backend::Sqlite);
    // The account limit is the lower one, so three failures lock "admin" while the address still
    // has two left before its own limit of five.
    ServerProcess server(
        db, {"--login-limit-account", "3", "--login-limit-address", "5", "--login-window", "60"});
    auto attempt = [&](const std::string& user, const std::string& password) {
        return server.call("POST", "/login", json{{"username", user}, {"password", password}});
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt("admin", "wrong").status, 401);
    const auto locked = attempt("admin", adminPassword);  // right password, but too late
    EXPECT_EQ(locked.status, 429);
    EXPECT_NE(locked.msg().find("登录尝试过于频繁"), std::string::npos) << locked.msg();

    // The names differ so that no account reaches its limit of three. The address has 3 failures
    // from "admin"; "ghost" and "ghost2" make 5, and the next attempt is refused. The locked
    // attempt with the right password must not count, or "ghost2" would already get 429.
    EXPECT_EQ(attempt("ghost", "wrong").status, 401);
    EXPECT_EQ(attempt("ghost2", "wrong").status, 401);
    EXPECT_EQ(attempt("ghost3", "wrong").status, 429);  // five failures from this address
}

TEST(ServerSecurity, PasswordsAndTokensAreStoredAndLoggedOnlyAsHashes) {
    TestDatabase db(Backend::Sqlite);
    // For SQLite, serverArgs() is {"--db", file}, so element 1 is the path of the database file.
    const auto dbPath = std::filesystem::path(db.serverArgs().at(1));
    // These outlive the server on purpose: it has to be stopped before its files are read, and the
    // secrets are compared after that.
    std::string token, registered;
    std::string log;
    {
        ServerProcess server(db);
        token = server.login("admin", adminPassword);
        registered = server.registerMember("lin", "t_qelvo").first;
        server.call("POST", "/login", json{{"username", "admin"}, {"password", "wrong-guess"}});
        EXPECT_EQ(server.terminate(), 0);  // SIGTERM stops it cleanly
        // Taken after terminate(), which joins the reader thread, so the last lines written during
        // shutdown are included.
        log = server.log();
    }
    std::string stored;
    // In WAL mode recent changes can still sit in the -wal file, so searching the main file alone
    // could miss a secret. The side files need not exist after a shutdown.
    for (const char* suffix : {"", "-wal", "-shm"})
        if (std::filesystem::exists(dbPath.string() + suffix)) stored += readFile(dbPath.string() + suffix);
    ASSERT_FALSE(stored.empty());
    // Proves that the bytes read do hold password records; without it, finding no secret below
    // would mean little.
    EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
    for (const std::string& secret :
         {adminPassword, std::string("secret-lin"), std::string("wrong-guess"), token, registered}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << "stored in the clear";
        EXPECT_EQ(log.find(secret), std::string::npos) << "logged";
    }
}

TEST(ServerSecurity, ServesHttpsWithACertificate) {
    const auto dir = std::filesystem::temp_directory_path() / ("qelvo-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key + " -out " +
        cert + " >/dev/null 2>&1";
    // Needs the openssl tool on the machine. Its -nodes option leaves the key unencrypted, so the
    // server can load it without a passphrase.
    ASSERT_EQ(std::system(command.c_str()), 0);
    {
        TestDatabase db(Backend::Sqlite);
        ServerProcess server(db, {"--tls-cert", cert, "--tls-key", key});
        // baseUrl() takes its scheme from the server's own "listening on" line, so this checks
        // what the server reports, not what the test asked for. The client skips certificate
        // checks, so trust in the certificate is not tested.
        EXPECT_EQ(server.baseUrl().rfind("https://", 0), 0u);
        EXPECT_TRUE(server.call("GET", "/health").ok());
        EXPECT_FALSE(server.login("admin", adminPassword).empty());
    }
    std::filesystem::remove_all(dir);
}

TEST(ServerCommandLine, VersionHelpAndRefusals) {
    const auto version = runServerCommand({"--version"});
    EXPECT_EQ(version, (std::pair<int, std::string>{0, "qelvo-server 1.1.0\n"}));
    const auto help = runServerCommand({"--help"});
    EXPECT_EQ(help.first, 0);
    EXPECT_NE(help.second.find("--allow-plain-http-behind-proxy"), std::string::npos);
    // A command line that cannot be accepted exits with 2: an unknown option, a port above 65535,
    // or a certificate without its key.
    EXPECT_EQ(runServerCommand({"--bogus"}).first, 2);
    EXPECT_EQ(runServerCommand({"--listen", "127.0.0.1:99999"}).first, 2);
    EXPECT_EQ(runServerCommand({"--tls-cert", "a.pem"}).first, 2);

    TestDatabase db(Backend::Sqlite);
    // The database options are valid here, so only the address without TLS is left to object to,
    // and that exits with 1, not 2. runServerCommand() waits for the process to end, so a server
    // that began to serve would hang this test.
    std::vector<std::string> args = {"--listen", "0.0.0.0:0"};
    for (const auto& arg : db.serverArgs()) args.push_back(arg);
    const auto plain = runServerCommand(args);
    EXPECT_EQ(plain.first, 1);
    EXPECT_NE(plain.second.find("refusing plain HTTP"), std::string::npos) << plain.second;
}

}  // namespace
}  // namespace qelvo::server::testing
