#pragma once
// Shared pieces of the auth tests: pumping the test dispatcher while requests
// run on worker threads, a real server on 127.0.0.1, a stub server for
// answers a real server never gives, and real storages kept apart per test.

#include "../common/closed_port.h"
#include "../common/support.h"
#include "auth/api_client.h"
#include "auth/auth_provider.h"
#include "records/ids.h"
#include "server.h"
#include "state/secret_service_storage.h"
#include "state/sqlite_storage.h"
#include "virtual_time_dispatcher.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qelvo::auth::testing {

using namespace ::qelvo::testing;

// The API address of a server that is not there.
inline std::string nowhereUrl() { return "http://127.0.0.1:" + std::to_string(closedPort()) + "/api"; }

// The outcome of a credential lookup, waited for on the test's UI thread.
inline state::CredentialLookup lookupNow(platform::VirtualTimeDispatcher& ui,
                                         state::CredentialStorage& storage, const std::string& name) {
    std::optional<state::CredentialLookup> found;
    storage.lookup(name, [&](state::CredentialLookup result) { found = std::move(result); });
    pumpUntil(ui, [&] { return found.has_value(); });
    return found.value_or(state::CredentialLookup{});
}

inline void storeNow(platform::VirtualTimeDispatcher& ui, state::CredentialStorage& storage,
                     const std::string& name, const std::string& secret) {
    bool done = false;
    storage.store(name, secret, [&](state::CredentialWrite) { done = true; });
    pumpUntil(ui, [&] { return done; });
}

// A collaboration server in this process on a free loopback port, with its
// own SQLite file and the administrator's password set.
struct TestServer {
    inline static const std::string adminPassword = "admin-pass-1";
    TempDir dir;
    std::unique_ptr<server::RunningServer> running;

    int port = 0;  // any free one at the first start, then the same

    TestServer() { start(); }
    // Starts again after stop(), on the same port with the same data.
    void start() {
        server::ServerConfig config;
        config.port = port;
        config.sqlitePath = (dir.path / "server.db").string();
        config.adminPassword = adminPassword;
        config.threads = 8;
        config.service.throttle.perAccount = 1000;
        config.service.throttle.perAddress = 1000;
        running = server::startServer(config);
        port = running->port();
    }
    void stop() { running.reset(); }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/api"; }
};

// One request seen by the stub.
struct SeenRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string authorization;
    std::string body;
};

// A loopback HTTP server answering each "METHOD /path" with a set reply, and
// holding chosen paths until released: for bodies, statuses and timings that
// a real server does not produce on demand.
class StubServer {
public:
    StubServer();
    ~StubServer();
    StubServer(const StubServer&) = delete;
    StubServer& operator=(const StubServer&) = delete;

    std::string baseUrl() const;
    // Unknown requests get 404 with an envelope.
    void reply(const std::string& method, const std::string& path, int status, std::string body);
    void hold(const std::string& path);
    void release(const std::string& path);
    std::vector<SeenRequest> seen();
    int count(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A session holder with a real SQLite key-value file and the real Secret
// Service under a prefix of its own.
struct ProviderFixture {
    platform::VirtualTimeDispatcher& ui;
    TempDir dir;
    state::SecretServiceCredentialStorage keyring;
    PrefixedCredentials credentials;
    state::SqliteKeyValueStorage storage;
    ApiClient api;
    std::unique_ptr<AuthProvider> provider;

    ProviderFixture(platform::VirtualTimeDispatcher& dispatcher, const std::string& baseUrl,
                    const std::string& prefix = state::newId("qelvo.test") + ".")
        : ui(dispatcher),
          keyring(dispatcher),
          credentials(keyring, prefix),
          storage(dir.path / "storage.sqlite3"),
          api(dispatcher, baseUrl) {}

    // Starts the holder and waits for its start-up restore to end.
    AuthProvider& start() {
        provider = std::make_unique<AuthProvider>(ui, api, credentials, storage, 1700000000000);
        EXPECT_TRUE(pumpUntil(ui, [&] { return !provider->loading(); }));
        return *provider;
    }

    // Runs an operation and waits for its result.
    template <class Operation>
    AuthResult await(Operation operation) {
        std::optional<AuthResult> result;
        operation([&](AuthResult r) { result = std::move(r); });
        EXPECT_TRUE(pumpUntil(ui, [&] { return result.has_value(); }));
        return result.value_or(AuthResult{false, "no answer", {}});
    }

    std::optional<std::string> storedToken() {
        auto found = lookupNow(ui, credentials, tokenKey);
        EXPECT_NE(found.kind, state::CredentialLookup::Kind::Unavailable) << found.reason;
        return found.kind == state::CredentialLookup::Kind::Found ? std::optional(found.value) : std::nullopt;
    }
};

}  // namespace qelvo::auth::testing
