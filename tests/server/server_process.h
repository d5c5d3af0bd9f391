#pragma once
// A real qelvo-server process on 127.0.0.1 for the tests, with its own
// SQLite file or PostgreSQL schema, and a small JSON client for its API.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qelvo::server::testing {

enum class Backend { Sqlite, Postgres };

// The PostgreSQL connection string of the test run, or nothing (tests then skip).
std::optional<std::string> testPostgres();

// A database the servers of one test share: a temporary SQLite file, or a
// fresh PostgreSQL schema dropped at the end.
class TestDatabase {
public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    // The options that point a server at this database.
    std::vector<std::string> serverArgs() const;
    // Runs `sql` on the database directly, as an older server would have
    // written it; only while no server uses the database.
    void exec(const std::string& sql) const;
    // The first column of the first row `sql` gives, as a number.
    std::int64_t number(const std::string& sql) const;

private:
    Backend backend_;
    std::string dir_;
    std::string schema_;
};

struct Response {
    long status = 0;
    nlohmann::json body;  // the envelope; null when the body was not JSON
    bool ok() const { return body.is_object() && body.value("ok", false) == true; }
    nlohmann::json data() const { return body.at("data"); }  // a copy: safe on a temporary Response
    std::string msg() const {
        return body.is_object() && body["msg"].is_string() ? body["msg"].get<std::string>() : "";
    }
};

inline const std::string adminPassword = "admin-secret-1";

class ServerProcess {
public:
    // Starts the server with `--listen 127.0.0.1:0`, the database's options,
    // the administrator password above, and `extraArgs`; waits until it listens.
    ServerProcess(const TestDatabase& db, std::vector<std::string> extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;
    // SIGTERM, then the exit status.
    int terminate();
    // SIGKILL: the server stops where it stands, as in a crash or power cut of the process.
    void kill();
    // Everything the server wrote on stderr so far.
    std::string log() const;

    Response call(const std::string& method, const std::string& path,
                  const std::optional<nlohmann::json>& body = {}, const std::string& token = {}) const;
    // Sends `rawBody` as it is.
    Response callRaw(const std::string& method, const std::string& path, const std::string& rawBody,
                     const std::string& token = {}) const;

    // Signs in and returns the token; fails the test when it cannot.
    std::string login(const std::string& username, const std::string& password) const;
    // Registers and returns {token, user id}.
    std::pair<std::string, std::string> registerMember(const std::string& username,
                                                       const std::string& groupId) const;
    std::pair<std::string, std::string> registerManager(const std::string& username,
                                                        const std::string& groupName) const;

private:
    void readLog();
    int stop(int signal);

    int pid_ = -1;
    int port_ = 0;
    std::string scheme_ = "http";
    int stderrFd_ = -1;
    std::string passwordFile_;
    mutable std::mutex logMutex_;
    std::string log_;
    std::thread reader_;
};

// Runs qelvo-server with `args` and standard input from the file `input` to
// its end; returns {exit status, stdout + stderr}.
std::pair<int, std::string> runServerCommand(const std::vector<std::string>& args,
                                             const std::string& input = "/dev/null");

}  // namespace qelvo::server::testing
