// Subtitle groups: registration, unique names, ownership, team lists, and
// what deleting a team or an account leaves behind.
#include "backends.h"

#include <future>

namespace qelvo::server::testing {
namespace {

using nlohmann::json;

// The helpers ask the server afresh on each call, so that a check sees the stored state and not
// the answer to the change just made. admin is an administrator's token, used where a check must
// not depend on team roles.
class TeamRules : public ServedBackendTest {
protected:
    json session(const std::string& token) {
        return server->call("GET", "/session", {}, token).data()["user"];
    }

    // Searches the administrator's list, which holds the teams of everyone, and gives JSON null
    // when the id is not there. A deleted team is recognised by that null.
    json team(const std::string& id) {
        for (const auto& t : server->call("GET", "/teams", {}, admin).data())
            if (t["id"] == id) return t;
        return nullptr;
    }
};

TEST_P(TeamRules, RegistrationCreatesOrJoinsAGroup) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", " 晨曦字幕组 ");
    const json owner = session(ownerToken);
    // Stops the test if the list is empty: owner is const, and operator[] on a const json array
    // does not check its index.
    ASSERT_EQ(owner["teamIds"].size(), 1u);
    const std::string teamId = owner["teamIds"][0];
    EXPECT_EQ(owner["teamRoles"][teamId], "owner");
    // Goes over whatever modules the server sends, so none is named here. Their number is checked
    // in AMemberWithoutAnyTeamCreatesOneAndGetsEveryModuleRight.
    for (const auto& [key, granted] : owner["perms"].items()) EXPECT_TRUE(granted.get<bool>()) << key;
    EXPECT_EQ(owner["displayName"], "lin");  // an empty display name falls back to the login name

    const auto [memberToken, memberId] = server->registerMember("小明", teamId);
    const json member = session(memberToken);
    EXPECT_EQ(member["teamRoles"][teamId], "member");
    for (const auto& [key, granted] : member["perms"].items()) EXPECT_FALSE(granted.get<bool>()) << key;
    EXPECT_FALSE(member["isAdmin"].get<bool>());

    const json t = team(teamId);
    EXPECT_EQ(t["name"], "晨曦字幕组");
    EXPECT_EQ(t["ownerId"], ownerId);
    // Two plain strings in braces make a JSON array; an object would need pairs. The outer
    // parentheses keep the comma from splitting the macro's arguments.
    EXPECT_EQ(t["memberIds"], (json{ownerId, memberId}));
    EXPECT_EQ(t["members"][1]["role"], "member");
    EXPECT_EQ(t["members"][1]["username"], "小明");

    bool listed = false;
    // Asked without a token, as by someone about to register. members is a count here, not the
    // list that /teams gives, and it includes the owner: lin and 小明 make 2.
    for (const auto& g : server->call("GET", "/groups").data())
        if (g["id"] == teamId) listed = g["members"] == 2 && g["name"] == "晨曦字幕组";
    EXPECT_TRUE(listed);

    const auto missing = server->call("POST", "/register",
                                      json{{"username", "nobody"},
                                           {"password", "123456"},
                                           {"displayName", ""},
                                           {"identity", "member"},
                                           {"groupId", "t_missing"},
                                           {"groupName", ""}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.msg().empty());
}

TEST_P(TeamRules, GroupNamesAndAccountNamesAreUniqueIgnoringCaseAndSpaces) {
    server->registerManager("alpha_owner", "Alpha");
    const auto again = server->call("POST", "/register",
                                    json{{"username", "beta_owner"},
                                         {"password", "123456"},
                                         {"displayName", ""},
                                         {"identity", "manager"},
                                         {"groupId", ""},
                                         {"groupName", "  alpha "}});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.msg(), "字幕组名称已被占用，请换一个");
    EXPECT_EQ(server->call("POST", "/teams", json{{"name", "ALPHA"}}, admin).status, 409);

    // The group t_qelvo exists, so the conflict has to come from the login name, which matches
    // alpha_owner once the space is dropped and the case ignored.
    const auto sameUser = server->call("POST", "/register",
                                       json{{"username", " ALPHA_owner"},
                                            {"password", "123456"},
                                            {"displayName", ""},
                                            {"identity", "member"},
                                            {"groupId", "t_qelvo"},
                                            {"groupName", ""}});
    EXPECT_EQ(sameUser.status, 409);
    EXPECT_EQ(sameUser.msg(), "该用户名已被注册，请换一个");

    const auto created = server->call("POST", "/teams", json{{"name", "Beta"}}, admin);
    ASSERT_TRUE(created.ok());
    const std::string betaId = created.data()["id"];
    EXPECT_EQ(server->call("PATCH", "/teams/" + betaId, json{{"name", "alpha"}}, admin).status, 409);
    // A team does not conflict with itself: " BETA " and the present "Beta" compare equal, yet the
    // rename goes through, and the name is stored trimmed with its new capitals.
    EXPECT_TRUE(server->call("PATCH", "/teams/" + betaId, json{{"name", " BETA "}}, admin).ok());
    EXPECT_EQ(team(betaId)["name"], "BETA");

    std::string longName;
    // 40 characters of 3 bytes each, 120 bytes in UTF-8, are accepted and a 41st character is not,
    // so the limit counts characters. The blank name fails because trimming leaves nothing.
    for (int i = 0; i < 40; ++i) longName += "字";
    EXPECT_TRUE(server->call("PATCH", "/teams/" + betaId, json{{"name", longName}}, admin).ok());
    EXPECT_EQ(server->call("PATCH", "/teams/" + betaId, json{{"name", longName + "a"}}, admin).status, 400);
    EXPECT_EQ(server->call("PATCH", "/teams/" + betaId, json{{"name", "   "}}, admin).status, 400);
}

TEST_P(TeamRules, OwnershipMovesToAMemberAndTheFormerOwnerBecomesAdmin) {
    const auto [ownerToken, ownerId] = server->registerManager("owner1", "甲组");
    const std::string teamId = session(ownerToken)["teamIds"][0];
    const auto [memberToken, memberId] = server->registerMember("member1", teamId);
    // Has an account but does not belong to 甲组, so the 409 below is about membership and not about
    // an unknown id.
    const auto outsiderId = server->registerMember("outsider", "t_qelvo").second;

    const auto toOutsider =
        server->call("PATCH", "/teams/" + teamId, json{{"ownerId", outsiderId}}, ownerToken);
    EXPECT_EQ(toOutsider.status, 409);
    EXPECT_FALSE(toOutsider.msg().empty());

    ASSERT_TRUE(server->call("PATCH", "/teams/" + teamId, json{{"ownerId", memberId}}, ownerToken).ok());
    const json t = team(teamId);
    EXPECT_EQ(t["ownerId"], memberId);
    // Both tokens date from before the transfer: roles are not fixed at login, and open sessions
    // show the new ones.
    EXPECT_EQ(session(ownerToken)["teamRoles"][teamId], "admin");
    EXPECT_EQ(session(memberToken)["teamRoles"][teamId], "owner");

    // The owner cannot be removed; the former owner, now admin, can be.
    EXPECT_EQ(server->call("DELETE", "/teams/" + teamId + "/members/" + memberId, {}, ownerToken).status,
              409);
    // Sent with the new owner's token. Removal ends the membership but not the login, so the
    // former owner's token still gets an answer, with an empty team list.
    EXPECT_TRUE(server->call("DELETE", "/teams/" + teamId + "/members/" + ownerId, {}, memberToken).ok());
    EXPECT_EQ(session(ownerToken)["teamIds"], json::array());
}

TEST_P(TeamRules, MembersAreAddedByNameOnce) {
    const auto [ownerToken, ownerId] = server->registerManager("owner1", "甲组");
    const std::string teamId = session(ownerToken)["teamIds"][0];
    const auto [otherToken, otherId] = server->registerMember("Xiaolin", "t_qelvo");

    const auto unknown =
        server->call("POST", "/teams/" + teamId + "/members", json{{"username", "ghost"}}, ownerToken);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.msg(), "找不到账号「ghost」，对方需先在本站注册");
    EXPECT_EQ(
        server->call("POST", "/teams/" + teamId + "/members", json{{"username", " "}}, ownerToken).status,
        400);
    // The lookup ignores case and outer spaces, so this reaches Xiaolin; adding the same account
    // again under its exact name is then a conflict.
    EXPECT_TRUE(
        server->call("POST", "/teams/" + teamId + "/members", json{{"username", " xiaolin "}}, ownerToken)
            .ok());
    EXPECT_EQ(session(otherToken)["teamRoles"][teamId], "member");
    EXPECT_EQ(server->call("POST", "/teams/" + teamId + "/members", json{{"username", "Xiaolin"}}, ownerToken)
                  .status,
              409);
    EXPECT_EQ(server->call("DELETE", "/teams/t_missing/members/" + otherId, {}, admin).status, 404);
}

TEST_P(TeamRules, AdministratorsSeeEveryTeamOthersTheirOwn) {
    const auto [ownerToken, ownerId] = server->registerManager("owner1", "甲组");
    const auto [loneToken, loneId] = server->registerManager("owner2", "乙组");
    // Comparing whole vectors checks the order as well as the contents. Tarnel字幕组 is there before
    // the test registers its own teams and so comes first.
    std::vector<std::string> adminSees, ownerSees;
    for (const auto& t : server->call("GET", "/teams", {}, admin).data()) adminSees.push_back(t["name"]);
    for (const auto& t : server->call("GET", "/teams", {}, ownerToken).data()) ownerSees.push_back(t["name"]);
    EXPECT_EQ(adminSees, (std::vector<std::string>{"Tarnel字幕组", "甲组", "乙组"}));
    EXPECT_EQ(ownerSees, (std::vector<std::string>{"甲组"}));
    // Teams and roles come in creation order.
    EXPECT_TRUE(server
                    ->call("POST",
                           "/teams/" + session(loneToken)["teamIds"][0].get<std::string>() + "/members",
                           json{{"username", "owner1"}}, admin)
                    .ok());
    EXPECT_EQ(session(ownerToken)["teamIds"].size(), 2u);
}

TEST_P(TeamRules, DeletingATeamOrAnAccountDissolvesItsMemberships) {
    const auto [ownerToken, ownerId] = server->registerManager("owner1", "甲组");
    const std::string teamId = session(ownerToken)["teamIds"][0];
    const auto [adminToken2, teamAdminId] = server->registerMember("tadmin", teamId);
    const auto [memberToken, memberId] = server->registerMember("member1", teamId);
    // Make tadmin a team admin: ownership there and back.
    ASSERT_TRUE(server->call("PATCH", "/teams/" + teamId, json{{"ownerId", teamAdminId}}, ownerToken).ok());
    // Sent with the token of tadmin, who owns the team by now. Giving it back leaves tadmin an
    // admin, as OwnershipMovesToAMemberAndTheFormerOwnerBecomesAdmin checks.
    ASSERT_TRUE(server->call("PATCH", "/teams/" + teamId, json{{"ownerId", ownerId}}, adminToken2).ok());

    // The owner's account goes: the team passes to its admin, not to the earlier-joined member.
    ASSERT_TRUE(server->call("DELETE", "/users/" + ownerId, {}, admin).ok());
    json t = team(teamId);
    EXPECT_EQ(t["ownerId"], teamAdminId);
    EXPECT_EQ(t["memberIds"], (json{teamAdminId, memberId}));
    EXPECT_EQ(session(adminToken2)["teamRoles"][teamId], "owner");
    // Deleting the account also ends its open session. Deleting it a second time is a 404, not a
    // silent success.
    EXPECT_EQ(server->call("GET", "/session", {}, ownerToken).status, 401);
    EXPECT_EQ(server->call("DELETE", "/users/" + ownerId, {}, admin).status, 404);

    ASSERT_TRUE(server->call("DELETE", "/teams/" + teamId, {}, adminToken2).ok());
    EXPECT_TRUE(team(teamId).is_null());
    EXPECT_EQ(session(memberToken)["teamIds"], json::array());
    EXPECT_EQ(session(memberToken)["teamRoles"], json::object());
    EXPECT_EQ(server->call("DELETE", "/teams/" + teamId, {}, admin).status, 404);
}

TEST_P(TeamRules, AMemberWithoutAnyTeamCreatesOneAndGetsEveryModuleRight) {
    const auto [token, id] = server->registerMember("lin", "t_qelvo");
    // registerMember puts the account into a group, so the administrator has to take it out again
    // to get a user without a team.
    ASSERT_TRUE(server->call("DELETE", "/teams/t_qelvo/members/" + id, {}, admin).ok());
    ASSERT_EQ(session(token)["teamIds"], json::array());

    const auto created = server->call("POST", "/teams", json{{"name", " 新番组 "}}, token);
    ASSERT_TRUE(created.ok()) << created.msg();
    const std::string teamId = created.data()["id"];
    const json user = session(token);
    EXPECT_EQ(user["teamIds"], json{teamId});
    EXPECT_EQ(user["teamRoles"][teamId], "owner");
    for (const auto& [module, granted] : user["perms"].items()) EXPECT_TRUE(granted.get<bool>()) << module;
    // The loop above would also pass on an empty object, so the count is checked as well. A new
    // module changes this number.
    EXPECT_EQ(user["perms"].size(), 7u);
    EXPECT_EQ(team(teamId)["name"], "新番组");
    EXPECT_EQ(team(teamId)["ownerId"], id);
}

TEST_P(TeamRules, OneNameWinsWhenTwoInstancesCreateItAtOnce) {
    // A second server process on the same database: a lock or a list of names held in one process
    // could not keep the name unique here.
    ServerProcess second(*db);
    const std::string admin2 = second.login("admin", adminPassword);
    std::vector<std::future<Response>> calls;
    for (int i = 0; i < 8; ++i) {
        // Even calls go to the first server and odd ones to the second. Calls 0, 3 and 6 send the
        // name with a trailing space, so both spellings reach both servers.
        const ServerProcess& target = i % 2 ? second : *server;
        const std::string token = i % 2 ? admin2 : admin;
        // target refers to a server that outlives the threads: calls is declared after second and
        // so destroyed first, and a future from std::async waits in its destructor.
        calls.push_back(std::async(std::launch::async, [&target, token, i] {
            return target.call("POST", "/teams", json{{"name", i % 3 ? "同名组" : "同名组 "}}, token);
        }));
    }
    int created = 0;
    for (auto& call : calls) {
        const Response r = call.get();
        created += r.ok();
        if (!r.ok()) {
            // Losing the race must look like any other taken name, not like a server error.
            EXPECT_EQ(r.status, 409);
        }
    }
    EXPECT_EQ(created, 1);
}

QELVO_ON_BOTH_BACKENDS(TeamRules);

}  // namespace
}  // namespace qelvo::server::testing
