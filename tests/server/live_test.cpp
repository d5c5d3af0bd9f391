// The team's live socket against a real server: who may open it, what closes
// it, its limits, dead peers, and notices between two instances on one
// PostgreSQL database.
#include "backends.h"
#include "live_client.h"

namespace qelvo::server::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr int policyClose = 1008;  // access lost

// One op on the team's records, as a client sends it. Needs the changes
// endpoint of the team work data: the tests that commit fail until it is there.
json glossaryOp() {
    return json{{"client", "c1"},
                {"ops", json::array({json{{"op", 1},
                                          {"kind", "glossary"},
                                          {"id", "g_test1"},
                                          {"set", {{"src", "a"}, {"dst", "b"}, {"note", ""}}}}})},
                {"base", 0}};
}

// A team with its owner, one member, one outsider, on the fixture's server.
class Live : public ServedBackendTest {
protected:
    void SetUp() override {
        ServedBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        startTeam();
    }

    // Restarts the fixture's server with `args` before the team is made.
    void restartWith(std::vector<std::string> args) {
        server.reset();
        args.insert(args.end(), {"--login-limit-address", "100000"});
        server = std::make_unique<ServerProcess>(*db, args);
        admin = server->login("admin", adminPassword);
        startTeam();
    }

    void startTeam() {
        static int round = 0;
        const std::string suffix = std::to_string(++round);
        std::tie(ownerToken, ownerId) = server->registerManager("owner" + suffix, "直播组" + suffix);
        teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
        std::tie(memberToken, memberId) = server->registerMember("member" + suffix, teamId);
        outsiderToken = server->registerManager("outsider" + suffix, "别的组" + suffix).first;
    }

    std::unique_ptr<LiveClient> open(const std::string& token, const std::string& team = {}) const {
        return std::make_unique<LiveClient>(server->port(), team.empty() ? teamId : team, token);
    }

    std::string ownerToken, ownerId, teamId, memberToken, memberId, outsiderToken;
};

TEST_P(Live, OpensForMembersAndAdministratorsOnly) {
    struct Case {
        const char* who;
        std::string token;
        std::string team;
        int status;
    };
    const Case cases[] = {
        {"member", memberToken, teamId, 101},
        {"owner", ownerToken, teamId, 101},
        {"administrator outside the team", admin, teamId, 101},
        {"outsider", outsiderToken, teamId, 403},
        {"unknown team", memberToken, "t_missing", 404},
        {"no token", "", teamId, 401},
        {"bad token", "not-a-token", teamId, 401},
    };
    for (const Case& c : cases) {
        const LiveClient client(server->port(), c.team, c.token);
        EXPECT_EQ(client.status(), c.status) << c.who;
        if (c.status != 101) {
            EXPECT_EQ(client.refusal().value("ok", true), false) << c.who;
            EXPECT_FALSE(client.refusal().value("msg", "").empty()) << c.who;
        }
    }
    // A plain request to the endpoint is no socket.
    EXPECT_EQ(server->call("GET", "/teams/" + teamId + "/live", {}, memberToken).status, 400);
}

TEST_P(Live, LosingAccessClosesTheSocketAtOnce) {
    const auto member = open(memberToken);
    const auto adminOutside = open(admin);
    const auto owner = open(ownerToken);
    ASSERT_EQ(member->status(), 101);

    ASSERT_TRUE(server->call("DELETE", "/teams/" + teamId + "/members/" + memberId, {}, ownerToken).ok());
    EXPECT_EQ(member->next(), std::nullopt);
    EXPECT_TRUE(member->closed());
    EXPECT_EQ(member->closeCode(), policyClose);
    EXPECT_EQ(open(memberToken)->status(), 403);
    EXPECT_EQ(owner->next(300ms), std::nullopt);
    EXPECT_FALSE(owner->closed()) << "only the removed member's socket closes";

    // No longer an administrator, and no member: that socket closes too.
    const auto [otherAdminToken, otherAdminId] = server->registerManager("deputy", "副组");
    ASSERT_TRUE(server->call("PATCH", "/users/" + otherAdminId, json{{"isAdmin", true}}, admin).ok());
    const auto deputy = open(otherAdminToken);
    ASSERT_EQ(deputy->status(), 101);
    ASSERT_TRUE(server->call("PATCH", "/users/" + otherAdminId, json{{"isAdmin", false}}, admin).ok());
    EXPECT_EQ(deputy->next(), std::nullopt);
    EXPECT_TRUE(deputy->closed());

    ASSERT_TRUE(server->call("DELETE", "/teams/" + teamId, {}, ownerToken).ok());
    for (LiveClient* client : {owner.get(), adminOutside.get()}) {
        EXPECT_EQ(client->next(), std::nullopt);
        EXPECT_TRUE(client->closed());
        EXPECT_EQ(client->closeCode(), policyClose);
    }
}

TEST_P(Live, DeletingTheAccountClosesItsSockets) {
    const auto member = open(memberToken);
    ASSERT_EQ(member->status(), 101);
    ASSERT_TRUE(server->call("DELETE", "/users/" + memberId, {}, admin).ok());
    EXPECT_EQ(member->next(), std::nullopt);
    EXPECT_TRUE(member->closed());
    EXPECT_EQ(member->closeCode(), policyClose);
}

TEST_P(Live, TheAccountLimitRefusesTheExtraSocket) {
    restartWith({"--live-per-account", "2"});
    auto first = open(memberToken);
    const auto second = open(memberToken);
    ASSERT_EQ(first->status(), 101);
    ASSERT_EQ(second->status(), 101);
    const auto third = open(memberToken);
    EXPECT_EQ(third->status(), 429);
    EXPECT_FALSE(third->refusal().value("msg", "").empty());
    EXPECT_EQ(open(ownerToken)->status(), 101) << "another account is not held back";

    first.reset();  // the place is free once the server has seen the socket go
    int status = 0;
    for (int i = 0; i < 100 && status != 101; ++i) {
        std::this_thread::sleep_for(50ms);
        status = open(memberToken)->status();
    }
    EXPECT_EQ(status, 101);
}

TEST_P(Live, APeerThatAnswersNoPingIsClosed) {
    restartWith({"--live-ping-interval", "0.5"});
    const auto answering = open(memberToken);
    const auto silent = open(ownerToken);
    ASSERT_EQ(answering->status(), 101);
    ASSERT_EQ(silent->status(), 101);
    // Only the answering client reads (and so answers pings) meanwhile.
    EXPECT_EQ(answering->next(2500ms), std::nullopt);
    EXPECT_FALSE(answering->closed());
    EXPECT_EQ(silent->next(), std::nullopt);
    EXPECT_TRUE(silent->closed());
}

// Needs POST /api/teams/{id}/changes (the team work data): fails until it is merged.
TEST_P(Live, ACommitIsPushedToTheTeamsSockets) {
    const auto member = open(memberToken);
    const auto outsider = open(
        outsiderToken,
        server->call("GET", "/session", {}, outsiderToken).data()["user"]["teamIds"][0].get<std::string>());
    ASSERT_EQ(member->status(), 101);
    const auto committed = server->call("POST", "/teams/" + teamId + "/changes", glossaryOp(), admin);
    ASSERT_TRUE(committed.ok()) << committed.status << ' ' << committed.msg();
    const auto notice = member->next();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(*notice, (json{{"rev", committed.data()["rev"]}}));
    EXPECT_EQ(outsider->next(300ms), std::nullopt) << "another team's socket hears nothing";
    EXPECT_FALSE(outsider->closed());
}

QELVO_ON_BOTH_BACKENDS(Live);

// Two servers on one PostgreSQL database, as behind a load balancer.
class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override {
        QELVO_NEED_SERVICE(testPostgres(), "PostgreSQL (QELVO_TEST_POSTGRES)");
        db = std::make_unique<TestDatabase>(Backend::Postgres);
        first = std::make_unique<ServerProcess>(*db);
        second = std::make_unique<ServerProcess>(*db);
        admin = first->login("admin", adminPassword);
        std::tie(ownerToken, std::ignore) = first->registerManager("owner", "双机组");
        teamId = first->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
        std::tie(memberToken, memberId) = first->registerMember("member", teamId);
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ServerProcess> first, second;
    std::string admin, ownerToken, teamId, memberToken, memberId;
};

TEST_F(TwoInstances, AMemberRemovedOnOneLosesTheSocketOnTheOther) {
    LiveClient member(second->port(), teamId, memberToken);
    ASSERT_EQ(member.status(), 101);
    ASSERT_TRUE(first->call("DELETE", "/teams/" + teamId + "/members/" + memberId, {}, ownerToken).ok());
    EXPECT_EQ(member.next(), std::nullopt);
    EXPECT_TRUE(member.closed());
    EXPECT_EQ(member.closeCode(), policyClose);
}

// Notices sent while an instance was not listening are lost to it: once it
// listens again, its sockets close so that their clients pull.
TEST_F(TwoInstances, AnInstanceThatLostItsListeningConnectionReopensItsSockets) {
    LiveClient member(second->port(), teamId, memberToken);
    ASSERT_EQ(member.status(), 101);
    // Both instances' listening connections of this test's schema (no other test's) end.
    db->exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE query LIKE 'LISTEN %qelvo_live_' || current_schema() || '%'");
    EXPECT_EQ(member.next(), std::nullopt);
    EXPECT_TRUE(member.closed());
    EXPECT_EQ(member.closeCode(), 1013);  // try again later
    LiveClient again(second->port(), teamId, memberToken);
    EXPECT_EQ(again.status(), 101);
    ASSERT_TRUE(first->call("DELETE", "/teams/" + teamId + "/members/" + memberId, {}, ownerToken).ok());
    EXPECT_EQ(again.next(), std::nullopt) << "the new listening connection hears the other instance";
    EXPECT_EQ(again.closeCode(), policyClose);
}

// Needs POST /api/teams/{id}/changes (the team work data): fails until it is merged.
TEST_F(TwoInstances, ACommitOnOneIsPushedToTheSocketsOfBoth) {
    LiveClient onFirst(first->port(), teamId, memberToken);
    LiveClient onSecond(second->port(), teamId, memberToken);
    ASSERT_EQ(onFirst.status(), 101);
    ASSERT_EQ(onSecond.status(), 101);
    const auto committed = first->call("POST", "/teams/" + teamId + "/changes", glossaryOp(), admin);
    ASSERT_TRUE(committed.ok()) << committed.status << ' ' << committed.msg();
    const json expected{{"rev", committed.data()["rev"]}};
    EXPECT_EQ(onFirst.next(), expected);
    EXPECT_EQ(onSecond.next(), expected);
}

}  // namespace
}  // namespace qelvo::server::testing
