/*
 * Runs the real server binary as a child process on a throwaway database and talks to it over HTTP
 * with libcurl. The options of a TestDatabase go on the child's command line, and a reader thread
 * collects the child's output in a log guarded by a mutex. The ServerProcess constructor polls
 * that log for the line that tells the scheme and port, on which later requests rely. Stopping
 * signals the child, reaps it and then joins the reader, which ends when the pipe closes. A
 * TestDatabase has to outlive its servers, because its destructor removes the data.
 */
#include "server_process.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <pqxx/pqxx>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

// POSIX leaves this declaration to the program. Passing it to posix_spawn gives the child the
// environment of the test run.
extern char** environ;

namespace qelvo::server::testing {

namespace {

// The process id keeps test runs at the same time apart, the random part keeps calls within one
// run apart. The lock is there because the generator is shared and not thread-safe. Only digits
// and an underscore come out, so the result fits unquoted into a schema name.
std::string uniqueSuffix() {
    static std::mt19937_64 rng{std::random_device{}()};
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    return std::to_string(::getpid()) + "_" + std::to_string(rng() % 100000000);
}

// Starts `args` with standard input from `input` and stdout and stderr on one
// pipe; returns {pid, read end}.
std::pair<int, int> spawn(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of other children; one that inherited the write end
    // would hold back end of file from the reader. The copies made by dup2 lack the flag, so the
    // child's stdout and stderr stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    // The pointers refer to the strings in `args`, which must stay unchanged until the spawn
    // returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so args[0] must be a path to the binary.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed right after this, on success and failure alike. If it
    // stayed open, reading would never reach end of file, even after the child had gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    return {pid, fds[0]};
}

// Called by libcurl, perhaps several times for one reply, hence the append. Returning anything but
// the number of bytes offered would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Held as a function-local static by the ServerProcess constructor, so libcurl is set up once
// before the first request and released at program exit.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

std::optional<std::string> testPostgres() {
    const char* value = std::getenv("QELVO_TEST_POSTGRES");
    // A variable that is set but empty counts as unset.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Sets either `dir_` or `schema_`, never both; the destructor goes by which one is filled. The
// Postgres branch dereferences testPostgres(), so the caller must know that it has a value.
TestDatabase::TestDatabase(Backend backend) : backend_(backend) {
    if (backend == Backend::Sqlite) {
        dir_ = (std::filesystem::temp_directory_path() / ("qelvo-server-test-" + uniqueSuffix())).string();
        std::filesystem::create_directories(dir_);
        return;
    }
    schema_ = "qelvo_test_" + uniqueSuffix();
    pqxx::connection conn(*testPostgres());
    // A nontransaction has no commit step: the statement takes effect at once.
    pqxx::nontransaction tx(conn);
    tx.exec("CREATE SCHEMA " + schema_);
}

TestDatabase::~TestDatabase() {
    // An exception leaving a destructor would end the whole test program, so a failed cleanup is
    // reported as a test failure instead.
    try {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        if (!schema_.empty()) {
            pqxx::connection conn(*testPostgres());
            pqxx::nontransaction tx(conn);
            tx.exec("DROP SCHEMA " + schema_ + " CASCADE");
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cleaning up the test database: " << e.what();
    }
}

std::vector<std::string> TestDatabase::serverArgs() const {
    if (backend_ == Backend::Sqlite) return {"--db", dir_ + "/server.db"};
    // The search path makes unqualified table names resolve to this test's schema. It is appended
    // as one more keyword=value pair, so the connection string must be in that form and not a URI.
    return {"--postgres", *testPostgres() + " options=-csearch_path=" + schema_};
}

void TestDatabase::exec(const std::string& sql) const {
    if (backend_ == Backend::Sqlite) {
        sqlite3* db = nullptr;
        const std::string file = dir_ + "/server.db";
        // Without the CREATE flag a missing file is an error, not a new empty database, so a
        // server must have created the file first.
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << file;
        char* error = nullptr;
        const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(status, SQLITE_OK) << (error ? error : "") << ": " << sql;
        sqlite3_free(error);
        sqlite3_close(db);
        return;
    }
    pqxx::connection conn(*testPostgres() + " options=-csearch_path=" + schema_);
    pqxx::nontransaction tx(conn);
    tx.exec(sql);
}

std::int64_t TestDatabase::number(const std::string& sql) const {
    if (backend_ == Backend::Sqlite) {
        sqlite3* db = nullptr;
        const std::string file = dir_ + "/server.db";
        // Stays -1 when the statement fails or gives no row. The PostgreSQL path throws from at(0)
        // in that case.
        std::int64_t value = -1;
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << file;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return value;
    }
    pqxx::connection conn(*testPostgres() + " options=-csearch_path=" + schema_);
    pqxx::nontransaction tx(conn);
    return tx.exec(sql).at(0).at(0).as<std::int64_t>();
}

ServerProcess::ServerProcess(const TestDatabase& db, std::vector<std::string> extraArgs) {
    static CurlGlobal curl;
    passwordFile_ = (std::filesystem::temp_directory_path() / ("qelvo-admin-" + uniqueSuffix())).string();
    // The temporary stream is destroyed at the end of this statement, so the password is flushed
    // and the file closed before the server starts.
    std::ofstream(passwordFile_) << adminPassword << "\n";
    // With port 0 the system picks a free port, so servers can run side by side; the actual number
    // is read from the log below.
    std::vector<std::string> args = {QELVO_SERVER_BINARY, "--listen", "127.0.0.1:0", "--admin-password-file",
                                     passwordFile_};
    for (auto& arg : db.serverArgs()) args.push_back(arg);
    for (auto& arg : extraArgs) args.push_back(arg);
    // Must come before the reader thread starts, since readLog() uses the descriptor set here.
    std::tie(pid_, stderrFd_) = spawn(args);
    reader_ = std::thread([this] { readLog(); });

    const std::regex listening(R"(listening on (https?)://127\.0\.0\.1:(\d+)/api)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        // A named copy, because `match` holds iterators into the text. Searching the whole log
        // each time also finds a line that arrived in two pieces.
        const std::string text = log();
        if (std::regex_search(text, match, listening)) {
            scheme_ = match[1];
            port_ = std::stoi(match[2]);
            return;
        }
        int status = 0;
        // Notices a child that exits early, without waiting for the deadline. This call reaps it,
        // so `pid_` is cleared to keep a later stop() from signalling a reused id, and the reader
        // is joined first so that the message holds all the output.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            reader_.join();
            throw std::runtime_error("qelvo-server exited at start:\n" + log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("qelvo-server did not start listening:\n" + log());
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0)
        terminate();
    else if (reader_.joinable())
        reader_.join();
    std::filesystem::remove(passwordFile_);
}

int ServerProcess::terminate() { return stop(SIGTERM); }

void ServerProcess::kill() { stop(SIGKILL); }

// Returns -1 when the server has already been stopped. The reader is joined only after the child
// is gone, as it runs until end of file. A death by signal gives 128 plus the signal number, as in
// a shell: SIGKILL, 9, gives 137.
int ServerProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ServerProcess::readLog() {
    char buffer[4096];
    for (;;) {
        // The read blocks outside the lock, so log() can be called while the server is silent. An
        // interrupted read is retried; end of file or another error ends the thread, which then
        // closes the descriptor itself.
        const ssize_t n = ::read(stderrFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::lock_guard lock(logMutex_);
        log_.append(buffer, static_cast<size_t>(n));
    }
    ::close(stderrFd_);
}

std::string ServerProcess::log() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

std::string ServerProcess::baseUrl() const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + "/api";
}

Response ServerProcess::call(const std::string& method, const std::string& path,
                             const std::optional<nlohmann::json>& body, const std::string& token) const {
    return callRaw(method, path, body ? body->dump() : std::string(), token);
}

Response ServerProcess::callRaw(const std::string& method, const std::string& path,
                                const std::string& rawBody, const std::string& token) const {
    CURL* curl = curl_easy_init();
    std::string received;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
    const std::string url = baseUrl() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // POSTFIELDS alone would make the request a POST; CUSTOMREQUEST above keeps the method name,
    // so PATCH can carry a body too. The explicit size lets a body contain NUL bytes. libcurl does
    // not copy the data, so `rawBody` must live until the transfer ends.
    if (!rawBody.empty() || method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, rawBody.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rawBody.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // The TLS tests use a throwaway self-signed certificate.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    Response response;
    const CURLcode rc = curl_easy_perform(curl);
    // After a failed transfer the status stays 0, and the test is marked as failed below without
    // an exception.
    if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) ADD_FAILURE() << method << ' ' << path << ": " << curl_easy_strerror(rc);
    // Exceptions are off, so text that is not JSON comes back as a discarded value. It becomes
    // null, for which ok() is false.
    response.body = nlohmann::json::parse(received, nullptr, false);
    if (response.body.is_discarded()) response.body = nullptr;
    return response;
}

std::string ServerProcess::login(const std::string& username, const std::string& password) const {
    const auto r = call("POST", "/login", nlohmann::json{{"username", username}, {"password", password}});
    EXPECT_TRUE(r.ok()) << "login " << username << ": " << r.msg();
    // After a failure the token is empty, so calls made with it carry no Authorization header.
    return r.ok() ? r.data()["token"].get<std::string>() : std::string();
}

namespace {

// Shared by both kinds of registration. A refused one fails the test and gives two empty strings,
// without touching the data of the reply.
std::pair<std::string, std::string> registered(const Response& r, const std::string& username) {
    EXPECT_TRUE(r.ok()) << "register " << username << ": " << r.status << ' ' << r.msg();
    if (!r.ok()) return {};
    return {r.data()["token"].get<std::string>(), r.data()["user"]["id"].get<std::string>()};
}

}  // namespace

// The password follows from the name, "lin" getting "secret-lin", and tests that sign in again
// rely on that.
std::pair<std::string, std::string> ServerProcess::registerMember(const std::string& username,
                                                                  const std::string& groupId) const {
    return registered(call("POST", "/register",
                           nlohmann::json{{"username", username},
                                          {"password", "secret-" + username},
                                          {"displayName", ""},
                                          {"identity", "member"},
                                          {"groupId", groupId},
                                          {"groupName", ""}}),
                      username);
}

std::pair<std::string, std::string> ServerProcess::registerManager(const std::string& username,
                                                                   const std::string& groupName) const {
    return registered(call("POST", "/register",
                           nlohmann::json{{"username", username},
                                          {"password", "secret-" + username},
                                          {"displayName", ""},
                                          {"identity", "manager"},
                                          {"groupId", ""},
                                          {"groupName", groupName}}),
                      username);
}

std::pair<int, std::string> runServerCommand(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> full = {QELVO_SERVER_BINARY};
    full.insert(full.end(), args.begin(), args.end());
    auto [pid, fd] = spawn(full, input);
    std::string output;
    char buffer[4096];
    ssize_t n;
    // Output is drained to end of file before waitpid(): a child that filled the pipe would block
    // and never exit if it were waited for first. The condition also goes round again after an
    // interrupted read, which adds nothing.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) output.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}

}  // namespace qelvo::server::testing
