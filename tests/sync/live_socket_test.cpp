// The desktop program's live socket against a real qelvo-server process on
// 127.0.0.1, with the GLib main context spun as the window's would be.
#include "../common/closed_port.h"
#include "../server/server_process.h"
#include "soup_live_socket.h"
#include "sync/live_url.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qelvo::sync {
namespace {

using nlohmann::json;
using ::qelvo::testing::closedPort;
using server::testing::Backend;
using server::testing::ServerProcess;
using server::testing::TestDatabase;

// What the handlers heard, in order.
struct Heard {
    // Both flags of life arrive through callbacks, so these fields change only while the main
    // context is being spun.
    bool opened = false;
    std::vector<std::int64_t> notices;
    std::vector<int> closed;  // every call of `closed`: at most one
};

// The three handlers keep a reference to `heard`, so it must outlive the socket. The tests declare
// it before the socket, which makes it the last of the two to be destroyed.
std::unique_ptr<LiveSocket> open(const std::string& url, const std::string& token, Heard& heard) {
    return desktop::openSoupLiveSocket(
        url, token,
        {
            .opened = [&heard] { heard.opened = true; },
            .notice = [&heard](std::int64_t rev) { heard.notices.push_back(rev); },
            .closed = [&heard](int status) { heard.closed.push_back(status); },
        });
}

// Spins the default main context until `done` or a generous deadline.
template <class Done>
bool spinUntil(Done done, gint64 seconds = 15) {
    // The monotonic clock counts microseconds, so the default of 15 becomes 15,000,000, and a
    // change of the system time cannot shorten or stretch the wait.
    const gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (!done()) {
        if (g_get_monotonic_time() > deadline) return false;
        // The iteration does not block, so the deadline is still looked at when no event comes.
        // The short sleep happens only when nothing was dispatched, to keep the loop from using a
        // whole core.
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
}

void spinFor(gint64 milliseconds) {
    // Here the unit is milliseconds, hence the factor 1000. The wait runs through `spinUntil`, so
    // it ends after that function's 15 seconds even if a longer time is asked for.
    const gint64 until = g_get_monotonic_time() + milliseconds * 1000;
    spinUntil([&] { return g_get_monotonic_time() >= until; });
}

class LiveSocketTest : public ::testing::Test {
protected:
    // The members are initialised in this order and each needs the ones above it: the server takes
    // the database, the token comes from the server, and the team id is read with the token.
    TestDatabase db{Backend::Sqlite};
    std::unique_ptr<ServerProcess> server = std::make_unique<ServerProcess>(db);
    std::string token = server->registerManager("owner", "直播组").first;
    std::string teamId = server->call("GET", "/session", {}, token).data()["user"]["teamIds"][0];

    std::string urlOf(const std::string& team) const { return *liveSocketUrl(server->baseUrl(), team); }

    // The op number is also part of the record id, so `commit(1)` writes `g_live1` and `commit(2)`
    // writes `g_live2`: two separate records, both on base 0. The revision the server answers with
    // is returned for comparison with the notices.
    json commit(int op) const {
        const auto committed = server->call(
            "POST", "/teams/" + teamId + "/changes",
            json{{"client", "c1"},
                 {"base", 0},
                 {"ops", json::array({json{{"op", op},
                                           {"kind", "glossary"},
                                           {"id", "g_live" + std::to_string(op)},
                                           {"set", {{"src", "a"}, {"dst", "b"}, {"note", ""}}}}})}},
            token);
        EXPECT_TRUE(committed.ok()) << committed.status << ' ' << committed.msg();
        return committed.data()["rev"];
    }
};

TEST_F(LiveSocketTest, OpensHearsEachCommitAndClosesOnceWhenTheServerStops) {
    Heard heard;
    auto socket = open(urlOf(teamId), token, heard);
    EXPECT_FALSE(heard.opened) << "nothing is called inside the open";
    // Waiting for either outcome lets a refused connection fail at once, with its status in the
    // next line's message, instead of using up the deadline.
    ASSERT_TRUE(spinUntil([&] { return heard.opened || !heard.closed.empty(); }));
    ASSERT_TRUE(heard.opened) << heard.closed.at(0);

    const auto first = commit(1);
    ASSERT_TRUE(spinUntil([&] { return !heard.notices.empty(); }));
    EXPECT_EQ(heard.notices, (std::vector<std::int64_t>{first.get<std::int64_t>()}));
    const auto second = commit(2);
    ASSERT_TRUE(spinUntil([&] { return heard.notices.size() == 2; }));
    EXPECT_EQ(heard.notices.back(), second.get<std::int64_t>());

    server->terminate();
    ASSERT_TRUE(spinUntil([&] { return !heard.closed.empty(); }));
    // Keeps dispatching after the first `closed`, so that a second call would be recorded and
    // break the comparison with a single 0.
    spinFor(200);
    EXPECT_EQ(heard.closed, (std::vector<int>{0}));
}

TEST_F(LiveSocketTest, ARefusedUpgradeReportsItsStatusAndAnAbsentServerZero) {
    // The path names a real team, so the missing listener is the only reason for this case to
    // fail.
    const auto absent = "ws://127.0.0.1:" + std::to_string(closedPort()) + "/api/teams/" + teamId + "/live";
    const struct {
        const char* name;
        std::string url;
        std::string token;
        int status;
    } cases[] = {
        {"bad token", urlOf(teamId), "not-a-token", 401}, {"no token", urlOf(teamId), "", 401},
        {"unknown team", urlOf("t_nowhere"), token, 404}, {"no server", absent, token, 0},
        {"not a socket address", "http://", token, 0},
    };
    for (const auto& c : cases) {
        Heard heard;
        auto socket = open(c.url, c.token, heard);
        ASSERT_TRUE(spinUntil([&] { return !heard.closed.empty(); })) << c.name;
        spinFor(50);
        EXPECT_FALSE(heard.opened) << c.name;
        EXPECT_EQ(heard.closed, (std::vector<int>{c.status})) << c.name;
    }
}

TEST_F(LiveSocketTest, ASocketDestroyedWhileOpenOrOpeningCallsNothingMore) {
    Heard opening;
    // The main context has not been spun since the open, so this socket is destroyed while it is
    // still opening.
    open(urlOf(teamId), token, opening).reset();
    Heard opened;
    auto socket = open(urlOf(teamId), token, opened);
    ASSERT_TRUE(spinUntil([&] { return opened.opened; }));
    socket.reset();
    // The commit and the stop would each cause a callback on a live socket: a notice and then a
    // close. Both lists must still be empty after the spin.
    commit(1);
    server->terminate();
    spinFor(500);
    EXPECT_FALSE(opening.opened);
    EXPECT_TRUE(opening.closed.empty());
    EXPECT_TRUE(opened.notices.empty());
    EXPECT_TRUE(opened.closed.empty());
}

}  // namespace
}  // namespace qelvo::sync
