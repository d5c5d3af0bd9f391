// The transport under hostile clients: half-sent heads, trickled bodies,
// connection floods from one address, a stop with slow clients open, and the
// bounded database pool.
#include "backends.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace qelvo::server::testing {
namespace {

using namespace std::chrono_literals;

// A raw connection from a chosen loopback address (all of 127.0.0.0/8 is
// local), for clients that misbehave on purpose.
class RawClient {
public:
    RawClient(int port, const std::string& from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
        // A bound on every read, so that a server that never answers fails the test instead of hanging it.
        timeval timeout{20, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& data) {
        return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }
    // Reads until the server closes the connection, or the read timeout.
    // `closed` tells which of the two ended it.
    std::string readToEnd(bool* closed = nullptr) {
        std::string out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                out.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (closed) *closed = n == 0 || errno == ECONNRESET;
            return out;
        }
    }
    // Sends one request with Connection: close and returns the status code (0: none).
    int request(const std::string& path, const std::string& extraHeaders = {}) {
        send("GET /api" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
             "\r\n");
        return statusOf(readToEnd());
    }

    static int statusOf(const std::string& answer) {
        if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
        return std::stoi(answer.substr(9, 3));
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The place of a closed connection is freed once the server has seen it
// close, a moment later: asks again for up to 5 s.
int healthOnceAdmitted(int port, const std::string& from) {
    int status = 0;
    for (int i = 0; i < 100 && status != 200; ++i) {
        std::this_thread::sleep_for(50ms);
        status = RawClient(port, from).request("/health");
    }
    return status;
}

const std::string halfHead = "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";

class Transport : public BackendTest {};

TEST_P(Transport, HalfSentHeadsDoNotStarveOtherClientsAndAreCutOff) {
    TestDatabase db(GetParam());
    ServerProcess server(db, {"--head-timeout", "3", "--max-connections-per-address", "1000"});
    const std::string token = server.login("admin", adminPassword);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send(halfHead));
    }
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(server.call("GET", "/health").ok());
        EXPECT_TRUE(server.call("GET", "/session", {}, token).ok());
    }
    // Each held head is closed at the head time without an answer.
    for (auto& client : slow) {
        bool closed = false;
        EXPECT_EQ(client->readToEnd(&closed), "");
        EXPECT_TRUE(closed);
    }
    EXPECT_TRUE(server.call("GET", "/health").ok());
}

TEST_P(Transport, ABodyTrickledSlowerThanThePauseLimitIsCutOff) {
    TestDatabase db(GetParam());
    ServerProcess server(db, {"--body-byte-timeout", "0.5"});
    const std::string body = R"({"username":"admin","password":"wrong-password"})";
    const std::string head =
        "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";

    RawClient steady(server.port());
    ASSERT_TRUE(steady.send(head));
    for (char c : body) {  // one byte at a time, within the pause limit: answered
        ASSERT_TRUE(steady.send(std::string(1, c)));
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(RawClient::statusOf(steady.readToEnd()), 401);

    RawClient trickle(server.port());
    ASSERT_TRUE(trickle.send(head));
    bool closed = false;
    for (size_t i = 0; i < body.size() && trickle.send(body.substr(i, 1)); ++i)
        std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(trickle.readToEnd(&closed), "");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server.call("GET", "/health").ok());
}

TEST_P(Transport, TheDatabasePoolMakesRequestsWaitInsteadOfFailing) {
    TestDatabase db(GetParam());
    ServerProcess server(db, {"--db-pool", "1", "--threads", "8"});
    const std::string token = server.login("admin", adminPassword);
    std::vector<std::future<bool>> calls;
    for (int i = 0; i < 16; ++i)
        calls.push_back(std::async(std::launch::async, [&] {
            bool ok = true;
            for (int j = 0; j < 10; ++j) ok = server.call("GET", "/session", {}, token).ok() && ok;
            return ok;
        }));
    for (auto& call : calls) EXPECT_TRUE(call.get());
}

QELVO_ON_BOTH_BACKENDS(Transport);

// A batch of ops posted to a team's changes may be far larger than any other
// request. The route may not exist yet (404): what counts is that the body is read.
TEST(TransportLimits, ABatchOfOpsHasABodyLimitOfItsOwn) {
    TestDatabase db(Backend::Sqlite);
    ServerProcess server(db);
    const std::string token = server.login("admin", adminPassword);
    const auto padded = [](std::size_t size) { return "{}" + std::string(size - 2, ' '); };
    const std::string changes = "/teams/t_qelvo/changes";
    EXPECT_NE(server.callRaw("POST", changes, padded(100 * 1024), token).status, 413);
    EXPECT_EQ(server.callRaw("POST", changes, padded(4 * 1024 * 1024 + 1), token).status, 413);
    EXPECT_EQ(server.callRaw("POST", "/teams", padded(100 * 1024), token).status, 413);
    EXPECT_EQ(server.callRaw("PATCH", changes, padded(100 * 1024), token).status, 413);
}

TEST(TransportLimits, ExtraConnectionsFromOneAddressAreRefusedAtOnceOthersGetIn) {
    TestDatabase db(Backend::Sqlite);
    ServerProcess server(db, {"--max-connections-per-address", "3"});
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.3"));
        ASSERT_TRUE(held.back()->connected());
    }
    // Answered without a request, and closed: the client need not send anything.
    RawClient extra(server.port(), "127.0.0.3");
    bool closed = false;
    const std::string refusal = extra.readToEnd(&closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(RawClient::statusOf(refusal), 429);
    EXPECT_NE(refusal.find("\"ok\":false"), std::string::npos);

    EXPECT_EQ(RawClient(server.port(), "127.0.0.4").request("/health"), 200);
    EXPECT_TRUE(server.call("GET", "/health").ok());

    // A closed connection frees its place.
    held.pop_back();
    EXPECT_EQ(healthOnceAdmitted(server.port(), "127.0.0.3"), 200);
}

TEST(TransportLimits, BeyondTheTotalNewConnectionsAreRefusedAtOnce) {
    TestDatabase db(Backend::Sqlite);
    ServerProcess server(db, {"--max-connections", "4"});
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.5"));
    bool closed = false;
    RawClient extra(server.port(), "127.0.0.6");
    EXPECT_EQ(RawClient::statusOf(extra.readToEnd(&closed)), 503);
    EXPECT_TRUE(closed);
    held.clear();
    EXPECT_EQ(healthOnceAdmitted(server.port(), "127.0.0.6"), 200);
}

// Behind a proxy every connection comes from the proxy: the limit counts the
// requests in progress of each forwarded client address instead.
TEST(TransportLimits, BehindAProxyTheLimitCountsForwardedAddresses) {
    TestDatabase db(Backend::Sqlite);
    ServerProcess server(db, {"--allow-plain-http-behind-proxy", "--max-connections-per-address", "2",
                              "--body-byte-timeout", "60"});
    const std::string slowPost =
        "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\nX-Forwarded-For: "
        "198.51.100.7\r\n\r\n";
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<RawClient>(server.port()));
        ASSERT_TRUE(held.back()->send(slowPost));
    }
    std::this_thread::sleep_for(200ms);  // both heads are in before the third
    EXPECT_EQ(RawClient(server.port()).request("/health", "X-Forwarded-For: 10.9.9.9, 198.51.100.7\r\n"),
              429);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RawClient(server.port())
                      .request("/health", "X-Forwarded-For: 198.51.100." + std::to_string(20 + i) + "\r\n"),
                  200);
}

TEST(TransportLimits, SigtermWithSlowClientsOpenStopsPromptly) {
    TestDatabase db(Backend::Sqlite);
    ServerProcess server(db, {"--head-timeout", "3600", "--body-byte-timeout", "3600",
                              "--max-connections-per-address", "1000"});
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.7"));
        slow.back()->send(i % 2 ? halfHead : "POST /api/login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{");
    }
    std::this_thread::sleep_for(200ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.terminate(), 0);
    // Far below the hour the clients could otherwise hold it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    for (auto& client : slow) {
        bool closed = false;
        client->readToEnd(&closed);
        EXPECT_TRUE(closed);
    }
}

TEST(TransportLimits, AnUnreachablePostgresIsRefusedAtStart) {
    const auto [status, output] = runServerCommand(
        {"--listen", "127.0.0.1:0", "--postgres", "host=127.0.0.1 port=1 connect_timeout=5"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("cannot connect to PostgreSQL"), std::string::npos) << output;
}

}  // namespace
}  // namespace qelvo::server::testing
