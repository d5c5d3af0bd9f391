// The live hub's bookkeeping: who hears a push, whom a closing reaches, the
// limits, and access taken away while a socket was being admitted.
#include "live_hub.h"

#include <gtest/gtest.h>

namespace qelvo::server {
namespace {

struct RecordingSink : LiveSink {
    std::vector<std::int64_t> revs;
    std::vector<LiveEnd> ends;
    void notify(std::int64_t rev) override { revs.push_back(rev); }
    void end(LiveEnd why) override { ends.push_back(why); }
};

std::shared_ptr<RecordingSink> sink() { return std::make_shared<RecordingSink>(); }

// Three sockets over two teams: u_1 sits in both, u_2 only in t_a. That tells apart closing a
// member (team and account match), an account (in whatever team) and a team (whatever the
// account).
TEST(LiveHub, PushesAndClosingsReachOnlyTheirSockets) {
    LiveHub hub(LiveLimits{});
    const auto aMember = sink(), aOther = sink(), bMember = sink();
    // enter answers 0 when the socket is admitted, else the HTTP status of the refusal.
    ASSERT_EQ(hub.enter({"t_a", "u_1", "10.0.0.1"}, hub.epoch(), aMember), 0);
    ASSERT_EQ(hub.enter({"t_a", "u_2", "10.0.0.2"}, hub.epoch(), aOther), 0);
    ASSERT_EQ(hub.enter({"t_b", "u_1", "10.0.0.1"}, hub.epoch(), bMember), 0);

    hub.push("t_a", 7);
    EXPECT_EQ(aMember->revs, std::vector<std::int64_t>{7});
    EXPECT_EQ(aOther->revs, std::vector<std::int64_t>{7});
    EXPECT_TRUE(bMember->revs.empty());

    hub.closeMember("t_a", "u_1");
    EXPECT_EQ(aMember->ends, std::vector{LiveEnd::AccessLost});
    EXPECT_TRUE(aOther->ends.empty());
    EXPECT_TRUE(bMember->ends.empty()) << "the account stays in its other team";

    hub.closeAccount("u_1");
    EXPECT_EQ(bMember->ends, std::vector{LiveEnd::AccessLost});
    hub.closeTeam("t_a");
    EXPECT_EQ(aOther->ends, std::vector{LiveEnd::AccessLost});

    hub.leave(aOther.get());
    hub.push("t_a", 8);
    EXPECT_EQ(aOther->revs, std::vector<std::int64_t>{7}) << "a socket that left hears nothing";
}

TEST(LiveHub, CountsEachLimitAndFreesThePlaceOnLeave) {
    LiveHub hub(LiveLimits{2, 3, 4, std::chrono::seconds(30)});
    std::vector<std::shared_ptr<RecordingSink>> held;
    const auto enter = [&](const char* user, const char* address) {
        held.push_back(sink());
        return hub.enter({"t_a", user, address}, hub.epoch(), held.back());
    };
    EXPECT_EQ(enter("u_1", "10.0.0.1"), 0);
    EXPECT_EQ(enter("u_1", "10.0.0.1"), 0);
    EXPECT_EQ(enter("u_1", "10.0.0.2"), 429);  // the account's two
    EXPECT_EQ(enter("u_2", "10.0.0.1"), 0);
    EXPECT_EQ(enter("u_3", "10.0.0.1"), 429);  // the address's three
    EXPECT_EQ(enter("u_3", "10.0.0.2"), 0);
    EXPECT_EQ(enter("u_4", "10.0.0.3"), 503);  // four in all
    // `held` also keeps the refused sinks, but index 0 is u_1's first, admitted one. Its leaving
    // brings the total from four to three, so u_4 fits.
    hub.leave(held[0].get());
    EXPECT_EQ(enter("u_4", "10.0.0.3"), 0);
}

TEST(LiveHub, RefusesASocketWhoseAccessEndedWhileItWasAdmitted) {
    LiveHub hub(LiveLimits{});
    // The epoch is a mark taken before the access check: a closing that comes after it refuses the
    // matching sockets that still carry the older mark.
    const std::uint64_t checked = hub.epoch();  // access checked in the database here
    hub.closeMember("t_a", "u_1");              // then removed before the upgrade
    EXPECT_EQ(hub.enter({"t_a", "u_1", "10.0.0.1"}, checked, sink()), 403);
    EXPECT_EQ(hub.enter({"t_a", "u_2", "10.0.0.1"}, checked, sink()), 0) << "another member";
    EXPECT_EQ(hub.enter({"t_b", "u_1", "10.0.0.1"}, checked, sink()), 0) << "another team";
    hub.closeTeam("t_b");
    // No closing named u_2, but its whole team was closed after the mark, so it is refused as
    // well.
    EXPECT_EQ(hub.enter({"t_b", "u_2", "10.0.0.1"}, checked, sink()), 403);
    EXPECT_EQ(hub.enter({"t_a", "u_1", "10.0.0.1"}, hub.epoch(), sink()), 0) << "checked after: allowed";
}

}  // namespace
}  // namespace qelvo::server
