// Accounts: who may change what, module rights, and the last administrator.
#include "backends.h"

#include <future>

namespace qelvo::server::testing {
namespace {

using nlohmann::json;

using AccountRules = ServedBackendTest;

// A lone administrator can neither give up the flag nor be deleted. A second one is then promoted,
// the first steps down, and both requests are tried on the one that remains.
TEST_P(AccountRules, TheLastAdministratorKeepsTheFlagAndTheAccount) {
    const auto last = server->call("PATCH", "/users/admin", json{{"isAdmin", false}}, admin);
    EXPECT_EQ(last.status, 409);
    EXPECT_EQ(last.msg(), "至少保留一名管理员");
    EXPECT_EQ(server->call("DELETE", "/users/admin", {}, admin).status, 409);

    const auto [token, id] = server->registerMember("second", "t_qelvo");
    ASSERT_TRUE(server->call("PATCH", "/users/" + id, json{{"isAdmin", true}}, admin).ok());
    // Two administrators: either may go, but not both.
    const auto dropped = server->call("PATCH", "/users/admin", json{{"isAdmin", false}}, admin);
    ASSERT_TRUE(dropped.ok());
    EXPECT_FALSE(dropped.data()["isAdmin"].get<bool>());
    // Only `second` holds the flag by now, so its own valid administrator token does not help:
    // what counts is how many administrators would remain, not who asks or whether the account is
    // the initial one.
    EXPECT_EQ(server->call("PATCH", "/users/" + id, json{{"isAdmin", false}}, token).status, 409);
    EXPECT_EQ(server->call("DELETE", "/users/" + id, {}, token).status, 409);
    // The former administrator has lost the rights that came with the flag.
    EXPECT_EQ(server->call("GET", "/users", {}, admin).status, 403);
}

TEST_P(AccountRules, ConcurrentDemotionsAcrossInstancesLeaveOneAdministrator) {
    // Both processes work on one database, so a count guarded only inside one process would let
    // the two demotions below pass together.
    ServerProcess second(*db);
    const auto [otherToken, otherId] = server->registerMember("second", "t_qelvo");
    std::string holder = admin;  // the token of whoever is administrator now
    for (int round = 0; round < 5; ++round) {
        // Every round starts with two administrators. One of these two promotions names an account
        // that already has the flag, and it must succeed all the same.
        ASSERT_TRUE(server->call("PATCH", "/users/" + otherId, json{{"isAdmin", true}}, holder).ok());
        ASSERT_TRUE(server->call("PATCH", "/users/admin", json{{"isAdmin", true}}, holder).ok());
        // Each administrator demotes the other, through a different instance, so that the two
        // requests can overlap.
        auto first = std::async(std::launch::async, [&] {
            return server->call("PATCH", "/users/" + otherId, json{{"isAdmin", false}}, admin);
        });
        auto other = std::async(std::launch::async, [&, token = otherToken] {
            return second.call("PATCH", "/users/admin", json{{"isAdmin", false}}, token);
        });
        const Response a = first.get(), b = other.get();
        // The two bools add up to the number of demotions that went through: 2 would leave no
        // administrator, 0 would mean both were refused. The loser's status is left open, since it
        // may have lost its own rights first.
        EXPECT_EQ(a.ok() + b.ok(), 1) << "round " << round << ": " << a.msg() << " / " << b.msg();
        // If the first request won, `second` was demoted and admin still has the flag; otherwise
        // it is the other way round. The listing below and the next round's promotions need a
        // token with rights.
        holder = a.ok() ? admin : otherToken;
        int admins = 0;
        for (const auto& user : server->call("GET", "/users", {}, holder).data())
            admins += user["isAdmin"].get<bool>();
        EXPECT_EQ(admins, 1);
    }
}

TEST_P(AccountRules, UsersChangeTheirOwnNameAndPasswordOnly) {
    const auto [token, id] = server->registerMember("lin", "t_qelvo");
    const auto renamed = server->call("PATCH", "/users/" + id, json{{"displayName", " 翻译-小林 "}}, token);
    ASSERT_TRUE(renamed.ok());
    // The surrounding spaces are trimmed before the name is stored; an empty name, tried next,
    // falls back to the username.
    EXPECT_EQ(renamed.data()["displayName"], "翻译-小林");
    EXPECT_EQ(renamed.data()["teamRoles"]["t_qelvo"], "member");
    EXPECT_EQ(server->call("PATCH", "/users/" + id, json{{"displayName", ""}}, token).data()["displayName"],
              "lin");
    EXPECT_EQ(
        server->call("PATCH", "/users/" + id, json{{"displayName", std::string(25, 'x')}}, token).status,
        400);
    // Five characters are too few. The answer is 400 although the current password is missing too,
    // which alone would give 403, so the new password's form is judged first.
    EXPECT_EQ(server->call("PATCH", "/users/" + id, json{{"password", "12345"}}, token).status, 400);
    EXPECT_EQ(server->call("PATCH", "/users/" + id, json{{"isAdmin", true}}, token).status, 403);
    EXPECT_EQ(server->call("PATCH", "/users/admin", json{{"displayName", "x"}}, token).status, 403);
    EXPECT_EQ(server->call("PATCH", "/users/u_missing", json{{"displayName", "x"}}, admin).status, 404);
}

TEST_P(AccountRules, OwnPasswordChangesNeedTheCurrentPassword) {
    const auto [token, id] = server->registerMember("lin", "t_qelvo");
    auto change = [&](const std::string& user, const json& body, const std::string& by) {
        return server->call("PATCH", "/users/" + user, body, by);
    };
    const auto missing = change(id, json{{"password", "new-secret"}}, token);
    EXPECT_EQ(missing.status, 403);
    EXPECT_EQ(missing.msg(), "修改自己的密码需要填写当前密码");
    const auto wrong = change(id, json{{"password", "new-secret"}, {"currentPassword", "guess-1"}}, token);
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.msg(), "当前密码不正确");
    // Nothing of a refused request is applied, the display name included.
    EXPECT_EQ(
        change(id, json{{"displayName", "小林"}, {"password", "new-secret"}, {"currentPassword", "x"}}, token)
            .status,
        403);
    EXPECT_EQ(server->call("GET", "/session", {}, token).data()["user"]["displayName"], "lin");
    EXPECT_TRUE(change(id, json{{"password", "new-secret"}, {"currentPassword", "secret-lin"}}, token).ok());
    EXPECT_FALSE(server->login("lin", "new-secret").empty());

    // An administrator too, for their own password; not for resetting another's.
    EXPECT_EQ(change("admin", json{{"password", "admin-new-1"}}, admin).status, 403);
    EXPECT_TRUE(change(id, json{{"password", "reset-by-admin"}}, admin).ok());
    EXPECT_FALSE(server->login("lin", "reset-by-admin").empty());
}

// Uses up the account's limit with wrong current passwords, guess-0 to guess-4, then shows that
// even the right one is refused, here and at /login: both share one tally. The fixture raises the
// limit per address to 100000, so the account's limit is what answers 429.
TEST_P(AccountRules, WrongCurrentPasswordsCountAsFailedLogins) {
    const auto [token, id] = server->registerMember("lin", "t_qelvo");
    for (int i = 0; i < 5; ++i)  // the default limit per account
        EXPECT_EQ(
            server
                ->call("PATCH", "/users/" + id,
                       json{{"password", "new-secret"}, {"currentPassword", "guess-" + std::to_string(i)}},
                       token)
                .status,
            403);
    const auto locked = server->call(
        "PATCH", "/users/" + id, json{{"password", "new-secret"}, {"currentPassword", "secret-lin"}}, token);
    EXPECT_EQ(locked.status, 429);
    EXPECT_NE(locked.msg().find("过于频繁"), std::string::npos) << locked.msg();
    EXPECT_EQ(server->call("POST", "/login", json{{"username", "lin"}, {"password", "secret-lin"}}).status,
              429);
    // Renaming asks for no password and goes on.
    EXPECT_TRUE(server->call("PATCH", "/users/" + id, json{{"displayName", "小林"}}, token).ok());
}

TEST_P(AccountRules, ModuleRightsAreGrantedOneAtATime) {
    const auto [token, id] = server->registerMember("lin", "t_qelvo");
    // Rights are merged, not replaced: qc is set here, the next request names only encode and mux,
    // and the full set that comes back still has qc.
    ASSERT_TRUE(server->call("PATCH", "/users/" + id, json{{"perms", {{"qc", true}}}}, admin).ok());
    const auto both =
        server->call("PATCH", "/users/" + id, json{{"perms", {{"encode", true}, {"mux", false}}}}, admin);
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(both.data()["perms"], (json{{"project", false},
                                          {"source", false},
                                          {"translate", false},
                                          {"subtitle", false},
                                          {"encode", true},
                                          {"qc", true},
                                          {"mux", false}}));
    EXPECT_TRUE(server->call("PATCH", "/users/" + id, json{{"perms", {{"qc", false}}}}, admin).ok());
    // The token was issued before the change, so rights are not frozen into it at sign-in.
    EXPECT_FALSE(server->call("GET", "/session", {}, token).data()["user"]["perms"]["qc"].get<bool>());

    const auto unknown = server->call("PATCH", "/users/" + id, json{{"perms", {{"admin", true}}}}, admin);
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.msg(), "未知的模块：admin");

    // Stays false when the account is absent from the list as well as when its fields differ, so
    // one check covers both. A single string in json braces makes a one-element array, which is
    // what teamIds must equal.
    bool listed = false;
    for (const auto& user : server->call("GET", "/users", {}, admin).data())
        if (user["id"] == id) listed = user["perms"]["encode"] == true && user["teamIds"] == json{"t_qelvo"};
    EXPECT_TRUE(listed);
}

QELVO_ON_BOTH_BACKENDS(AccountRules);

}  // namespace
}  // namespace qelvo::server::testing
