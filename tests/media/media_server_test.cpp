// The loopback media server, asked over real HTTP on 127.0.0.1.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>

#include "byte_range.h"
#include "media_server.h"

namespace qelvo::desktop {
namespace {

namespace fs = std::filesystem;

// A served URL in two parts, so that tests can ask the same port for other paths.
struct Address {
    int port;
    std::string path;
};

// Also checks the URL's form: loopback host, a port, and a token of 64 lower-case hex digits. A
// URL that does not match is reported first, and then stoi throws on the empty group, so the test
// ends there.
Address split(const std::string& url) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(url, m, std::regex(R"(http://127\.0\.0\.1:(\d+)(/media/[0-9a-f]{64}))")))
        << url;
    return {std::stoi(m[1]), m[2]};
}

class MediaServerTest : public ::testing::Test {
protected:
    // Named after the process, so test programs running at the same time do not remove each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("qelvo-media-server-" + std::to_string(::getpid()));
    std::string bytes;  // the content of dir/episode.mkv, larger than one chunk

    void SetUp() override {
        fs::create_directories(dir);
        std::mt19937 rng(3);
        // The fixed seed gives the same bytes on every run, and noise makes a slice taken from the
        // wrong offset show up. The odd count leaves a partial last chunk for any even chunk size.
        for (int i = 0; i < 300'001; ++i) bytes += static_cast<char>(rng());
        std::ofstream(dir / "episode.mkv", std::ios::binary) << bytes;
        std::ofstream(dir / "secret.txt") << "not offered";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each call opens a connection of its own. The result is false when no HTTP answer came at
    // all, which is why callers check it apart from the status.
    httplib::Result get(const Address& a, const std::string& path, httplib::Headers headers = {}) {
        httplib::Client client("127.0.0.1", a.port);
        return client.Get(path, headers);
    }
};

TEST_F(MediaServerTest, ServesTheWholeFileAndRanges) {
    MediaServer server;
    auto url = server.create((dir / "episode.mkv").string());
    ASSERT_TRUE(url);
    auto a = split(*url);
    auto whole = get(a, a.path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/x-matroska");
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300 kB of noise.
    EXPECT_TRUE(whole->body == bytes);

    const std::size_t n = bytes.size();
    struct Case {
        std::string range;
        std::size_t from, count;
    };
    for (const auto& c :
         {Case{"bytes=0-0", 0, 1}, Case{"bytes=10-19", 10, 10}, Case{"bytes=100000-", 100000, n - 100000},
          Case{"bytes=-5", n - 5, 5}, Case{"bytes=299990-400000", 299990, n - 299990}}) {
        auto r = get(a, a.path, {{"Range", c.range}});
        ASSERT_TRUE(r) << c.range;
        EXPECT_EQ(r->status, 206) << c.range;
        EXPECT_EQ(r->get_header_value("Content-Range"), "bytes " + std::to_string(c.from) + "-" +
                                                            std::to_string(c.from + c.count - 1) + "/" +
                                                            std::to_string(n))
            << c.range;
        EXPECT_TRUE(r->body == bytes.substr(c.from, c.count)) << c.range;
    }
    // The last byte has offset n - 1, so a range starting at n holds nothing and gets 416 instead
    // of an empty part.
    auto beyond = get(a, a.path, {{"Range", "bytes=" + std::to_string(n) + "-"}});
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->status, 416);
}

TEST_F(MediaServerTest, AnswersNothingButRegisteredTokens) {
    MediaServer server;
    auto url = server.create((dir / "episode.mkv").string());
    ASSERT_TRUE(url);
    auto a = split(*url);
    // A second handle on the same file: releasing it must not touch the first, which is asked
    // again at the end.
    auto released = split(*server.create((dir / "episode.mkv").string()));
    server.release("http://127.0.0.1:" + std::to_string(a.port) + released.path);
    // Has the right length and only hex digits, so it is refused for being unknown, not for its
    // form.
    std::string otherToken(64, 'a');
    for (const std::string& path : {std::string("/"), std::string("/media/"), "/media/" + otherToken,
                                    released.path, a.path + "/../secret.txt", (dir / "secret.txt").string(),
                                    "/media/../" + (dir / "secret.txt").string(), a.path.substr(0, 40)}) {
        auto r = get(a, path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        // The empty body keeps the answers alike, whether the token was released, unknown, cut
        // short or never a token.
        EXPECT_EQ(r->body, "") << path;
    }
    // Asked under another host name, as a page that rebinds a name to 127.0.0.1 would.
    auto rebound = get(a, a.path, {{"Host", "attacker.example:" + std::to_string(a.port)}});
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 404);
    httplib::Client client("127.0.0.1", a.port);
    auto posted = client.Post(a.path, "x", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_NE(posted->status, 200);
    EXPECT_EQ(get(a, a.path)->status, 200);  // the file offered is still served
}

TEST_F(MediaServerTest, ReleasedFilesAreGoneAndOthersStay) {
    MediaServer server;
    auto first = server.create((dir / "episode.mkv").string());
    auto second = server.create((dir / "secret.txt").string());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    auto a = split(*first), b = split(*second);
    // One server offers all its files on a single port; only the token tells them apart.
    EXPECT_EQ(a.port, b.port);
    server.release(*first);
    server.release(*first);  // twice, or unknown: nothing happens
    server.release("http://127.0.0.1:1/media/unknown");
    EXPECT_EQ(get(a, a.path)->status, 404);
    auto r = get(b, b.path);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "not offered");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/octet-stream");
    // Releasing ends the handle and leaves the file on disk.
    EXPECT_TRUE(fs::exists(dir / "episode.mkv"));
}

TEST_F(MediaServerTest, KeepsTheConnectionForTheNextRequestAndAnswersHead) {
    MediaServer server;
    auto a = split(*server.create((dir / "episode.mkv").string()));
    // A plain socket shows the exact bytes on the wire, which is needed to see that HEAD sends no
    // body and that both answers share one connection.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(a.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string host = "Host: 127.0.0.1:" + std::to_string(a.port) + "\r\n";
    // Both requests go out in one send, so the server must keep what it read beyond the first. The
    // second asks to close, which ends the reading loop below.
    std::string requests = "HEAD " + a.path + " HTTP/1.1\r\n" + host + "\r\n" + "GET " + a.path +
                           " HTTP/1.1\r\n" + host + "Range: bytes=2-4\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, requests.data(), requests.size(), 0), static_cast<ssize_t>(requests.size()));
    std::string answers;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answers.append(buffer, n);
    ::close(fd);
    // Only the ranged GET answers 206, so this position divides the two answers.
    auto second = answers.find("HTTP/1.1 206");
    ASSERT_NE(second, std::string::npos) << answers;
    EXPECT_EQ(answers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answers;
    // HEAD states the length a GET would send, 300001, though no body follows.
    EXPECT_NE(answers.substr(0, second).find("Content-Length: " + std::to_string(bytes.size()) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(answers.substr(0, second).ends_with("\r\n\r\n"));  // no body for HEAD
    EXPECT_TRUE(answers.ends_with("\r\n\r\n" + bytes.substr(2, 3)));
}

// Closing the window while the page still holds connections: the server
// ends them instead of waiting for the client, and each client sees the end.
TEST_F(MediaServerTest, StopsWhileConnectionsAreOpen) {
    // Held by pointer so the test can destroy the server while both sockets are still open.
    auto server = std::make_unique<MediaServer>();
    auto url = server->create((dir / "episode.mkv").string());
    ASSERT_TRUE(url);
    auto a = split(*url);
    auto open = [&] {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(a.port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    int idle = open();     // connected, nothing asked yet
    int reading = open();  // asked for the whole file, hardly read
    std::string request = "GET " + a.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(reading, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char first;
    // Waiting for one byte makes sure the server is already answering when it is destroyed.
    ASSERT_EQ(::recv(reading, &first, 1, 0), 1);  // the answer has begun

    // Must return although neither client has closed; a server that waited for them would hang the
    // test here.
    server.reset();
    for (int fd : {idle, reading}) {
        char buffer[65536];
        ssize_t n;
        // Reads off what had already been sent, since the end of the connection shows only after
        // that data.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        }
        // Zero is an orderly close and a reset is accepted too. errno counts only when recv
        // failed, so n is tested first.
        EXPECT_TRUE(n == 0 || errno == ECONNRESET) << std::strerror(errno);
        ::close(fd);
    }
}

// Three outcomes are told apart: a usable single range gives Part, a well-formed one that selects
// no byte gives Unsatisfiable, and a header that is absent or not understood gives Whole. With
// size 10, bytes=8-20 is cut to offsets 8 and 9, and bytes=-30 covers all ten bytes but is still a
// Part. A number too large for 64 bits counts as not understood, unlike bytes=10-, which is merely
// past the end.
TEST(ByteRange, TheRangeHeaderAgainstTheFileSize) {
    using K = ByteRange::Kind;
    struct Case {
        const char* header;
        std::uint64_t size;
        K kind;
        std::uint64_t first = 0, length = 0;
    };
    for (const auto& c :
         {Case{"", 10, K::Whole}, Case{"bytes=0-", 10, K::Part, 0, 10}, Case{"bytes=3-3", 10, K::Part, 3, 1},
          Case{"bytes=8-20", 10, K::Part, 8, 2}, Case{"bytes=-3", 10, K::Part, 7, 3},
          Case{"bytes=-30", 10, K::Part, 0, 10}, Case{"bytes=10-", 10, K::Unsatisfiable},
          Case{"bytes=-0", 10, K::Unsatisfiable}, Case{"bytes=0-", 0, K::Unsatisfiable},
          Case{"bytes=5-2", 10, K::Whole}, Case{"bytes=0-1,4-5", 10, K::Whole},
          Case{"items=0-1", 10, K::Whole}, Case{"bytes=x-1", 10, K::Whole}, Case{"bytes= 1-2", 10, K::Whole},
          Case{"bytes=1-2-3", 10, K::Whole}, Case{"bytes=99999999999999999999-", 10, K::Whole}}) {
        auto r = byteRange(c.header, c.size);
        EXPECT_EQ(r.kind, c.kind) << c.header;
        // The offsets have a meaning for Part alone; the other cases leave them at their defaults.
        if (c.kind == K::Part) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.length, c.length) << c.header;
        }
    }
}

TEST_F(MediaServerTest, OnlyRegularFilesGetAHandle) {
    MediaServer server;
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // create that simply opened the path would hang.
    ASSERT_EQ(::mkfifo((dir / "pipe.mkv").c_str(), 0600), 0);
    for (const auto& p : {dir, dir / "missing.mkv", dir / "pipe.mkv"})
        EXPECT_FALSE(server.create(p.string())) << p;
}

}  // namespace
}  // namespace qelvo::desktop
