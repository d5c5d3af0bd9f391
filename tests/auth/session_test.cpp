/*
 * Checks the rules that turn plain session values into rights, team lists and standing texts, and
 * the readers that build users, teams and groups from JSON. Sessions are made in memory with
 * signedIn() and member(), so no server or storage takes part. The directory test follows the data
 * in two steps: users are gathered from the teams' member lists first, and account records are
 * then merged over them, which makes the order of the two calls matter.
 */
#include "auth/session.h"
#include "../common/sessions.h"
#include "auth/directory.h"
#include "auth/records_json.h"

#include <gtest/gtest.h>

namespace qelvo::auth {
namespace {

using nlohmann::json;
using testing::member;
using testing::signedIn;

TEST(Permissions, ModuleRightsComeFromAdminOrTrueGrantsOnly) {
    // The explicit false for "project" must not count against an administrator, who passes for
    // each module in the loop.
    const auto admin = signedIn(member("root", {}, {}, {{"project", false}}, true));
    // A grant stored as false is worth no more than a missing one: of the two entries here,
    // "subtitle" alone gives a right.
    const auto granted = signedIn(member("u", {"a"}, {}, {{"subtitle", true}, {"qc", false}}));
    const auto owner = signedIn(member("o", {"a"}, {{"a", "owner"}}));
    const auto nobody = signedIn(member("x", {}));
    Session signedOut;
    for (const auto& module : modules) {
        SCOPED_TRACE(std::string(module.key));
        EXPECT_TRUE(can(admin, module.key));
        EXPECT_EQ(can(granted, module.key), module.key == "subtitle");
        EXPECT_FALSE(can(owner, module.key));  // a team role grants no module
        EXPECT_FALSE(can(signedOut, module.key));
    }
    EXPECT_FALSE(can(nobody, "unknown"));
}

TEST(Permissions, TeamManagementFollowsAdminOrOwnerAndAdminRoles) {
    const auto user =
        signedIn(member("u", {"a", "b", "c"}, {{"a", "owner"}, {"b", "admin"}, {"c", "member"}}));
    EXPECT_TRUE(canManageTeam(user, "a"));
    EXPECT_TRUE(canManageTeam(user, "b"));
    EXPECT_FALSE(canManageTeam(user, "c"));
    EXPECT_FALSE(canManageTeam(user, "zz"));
    EXPECT_FALSE(canManageTeam(user, ""));
    const auto admin = signedIn(member("root", {}, {}, {}, true));
    // Administrators pass even for "zz", an id that is not among the session's teams. The empty id
    // is refused for them too, so "no team chosen" never counts as manageable.
    EXPECT_TRUE(canManageTeam(admin, "zz"));
    EXPECT_FALSE(canManageTeam(admin, ""));
    EXPECT_FALSE(canManageTeam(Session{}, "a"));
}

TEST(Permissions, AccessibleTeamsAndStanding) {
    auto ids = [](const std::vector<Team>& teams) {
        std::vector<std::string> out;
        for (const auto& t : teams) out.push_back(t.id);
        return out;
    };
    // In the order of `teams`, not of the user's list.
    const auto user = signedIn(member("u", {"c", "a", "gone"}, {{"c", "member"}, {"a", "member"}}));
    // "gone" names no team the session holds and drops out, while "c" and "a" come back in the
    // session's order.
    EXPECT_EQ(ids(accessibleTeams(user)), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(standingText(user), "组员");
    const auto manager = signedIn(member("m", {"b"}, {{"b", "admin"}}));
    EXPECT_EQ(standingText(manager), "字幕组管理");
    // Managing a team one cannot choose does not count.
    const auto stray = signedIn(member("s", {"a"}, {{"a", "member"}, {"zz", "owner"}}));
    EXPECT_EQ(standingText(stray), "组员");
    const auto admin = signedIn(member("root", {}, {}, {}, true));
    EXPECT_EQ(ids(accessibleTeams(admin)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(standingText(admin), "系统管理员");
    Session guest = signedIn(guestUser(), {"t_qelvo"});
    guest.isGuest = true;
    EXPECT_EQ(ids(accessibleTeams(guest)), (std::vector<std::string>{"t_qelvo"}));
    EXPECT_EQ(standingText(guest), "游客 · 只读");
    EXPECT_TRUE(accessibleTeams(Session{}).empty());
    EXPECT_EQ(standingText(Session{}), "");
}

TEST(Directory, BuiltFromTeamMembersThenAccounts) {
    const json teams = json::parse(R"([
        {"id": "t1", "name": "一", "ownerId": "u1", "createdAt": 5,
         "members": [{"id": "u1", "username": "ann", "displayName": "安", "role": "owner"},
                     {"id": "u2", "username": "bo", "displayName": "波", "role": "member"}]},
        {"id": "t2", "name": "二",
         "members": [{"id": "u2", "username": "bo", "displayName": "波", "role": "admin"}]}
    ])");
    // "bo" is a member of both teams but becomes one user. The first appearance, in t1, fixes the
    // place in the list; t2 then adds its id and role to the same entry.
    auto users = directoryFromTeams(teams);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0], (User{"u1", "ann", "安", false, {}, {"t1"}, {{"t1", "owner"}}}));
    EXPECT_EQ(users[1],
              (User{"u2", "bo", "波", false, {}, {"t1", "t2"}, {{"t1", "member"}, {"t2", "admin"}}}));

    auto held = teamsFromJson(teams);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0], (Team{"t1", "一", "u1", {}, 5}));  // no memberIds sent: empty
    // t2 was sent without createdAt, which reads as 0.
    EXPECT_EQ(held[1].createdAt, 0);

    // Accounts are matched by id. The record for u2 takes the place of the whole entry, so the
    // teams gathered above are lost because the record names none; u3 matches nobody and is
    // appended, which makes three.
    mergeAccounts(users, json::parse(R"([
        {"id": "u2", "username": "bo", "displayName": "波波", "isAdmin": true, "perms": {"qc": true}},
        {"id": "u3", "username": "cy"}
    ])"));
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[1].displayName, "波波");
    EXPECT_TRUE(users[1].isAdmin);
    EXPECT_TRUE(users[1].teamIds.empty());  // replaced where it stands
    EXPECT_EQ(users[2].id, "u3");
}

TEST(RecordsJson, ReadingIsTolerant) {
    EXPECT_EQ(userFromJson(json()), User{});
    // Wrong types never fail the read. Numbers become text where an id is expected, so 42 gives
    // "42" and 7 gives "7", while null is dropped. Flags accept a real true alone: "yes" and 1
    // both read as false, though the "qc" key stays. The role 3 is not text and its entry is left
    // out.
    EXPECT_EQ(userFromJson(json::parse(R"({"id": 42, "isAdmin": "yes", "perms": {"qc": 1, "mux": true},
                                           "teamIds": ["a", 7, null], "teamRoles": {"a": "owner", "b": 3}})")),
              (User{"42", "", "", false, {{"qc", false}, {"mux", true}}, {"a", "7"}, {{"a", "owner"}}}));
    // A memberIds that is no array reads as empty, and a time written as a floating-point number
    // still arrives as the whole number 1700000000000.
    EXPECT_EQ(teamFromJson(json::parse(R"({"id": "t", "memberIds": "x", "createdAt": 1.7e12})")),
              (Team{"t", "", "", {}, 1700000000000}));
    EXPECT_EQ(groupFromJson(json::parse(R"({"id": "g", "name": "组", "members": 3})")),
              (GroupSummary{"g", "组", 3}));

    User merged{"u", "ann", "安", true, {{"qc", true}}, {"a"}, {{"a", "owner"}}};
    // Unlike mergeAccounts(), this changes just the fields that were sent: the username,
    // permissions, teams and roles survive their absence from the JSON.
    mergeUserJson(merged, json::parse(R"({"displayName": "新", "isAdmin": false})"));
    EXPECT_EQ(merged, (User{"u", "ann", "新", false, {{"qc", true}}, {"a"}, {{"a", "owner"}}}));
}

TEST(Modules, KeysAndLabels) {
    std::vector<std::string> keys;
    for (const auto& module : modules) keys.push_back(std::string(module.key));
    // Compared as a vector, so the order of the modules is fixed here along with their keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"project", "source", "translate", "subtitle", "encode", "qc",
                                              "mux"}));
    EXPECT_EQ(moduleLabel("project"), "项目 / 流水线");
    EXPECT_EQ(moduleLabel("mux"), "封装发布");
}

}  // namespace
}  // namespace qelvo::auth
