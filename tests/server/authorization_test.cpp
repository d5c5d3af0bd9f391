// Who may call what: every endpoint against every kind of caller.
#include "backends.h"

#include <array>
#include <functional>

namespace qelvo::server::testing {
namespace {

using nlohmann::json;

// The values index tokens, ids, names, whoNames and Row::expected, and the matrix walks them from
// Anonymous to SysAdmin. A new kind of caller needs a place in each of these arrays, in the same
// order.
enum Who { Anonymous, Member, TeamAdmin, Owner, SysAdmin };
constexpr std::array<const char*, 5> whoNames = {"anonymous", "member", "team admin", "team owner",
                                                 "system admin"};

struct Request {
    Request(std::string method, std::string path, std::optional<json> body = {})
        : method(std::move(method)), path(std::move(path)), body(std::move(body)) {}
    std::string method;
    std::string path;
    std::optional<json> body;
    std::optional<std::string> token = {};  // instead of the caller's own
};

// Team "甲组" with its owner, a team admin and a plain member without rights;
// "spare" belongs only to the built-in team. Team "乙组" is another owner's,
// with a member of its own: none of 甲组's people may change it.
struct World {
    // Each owner is registered before the members of that team, because the team's id, read from
    // the owner's session, is needed to register them. tokens and ids stay empty for Anonymous.
    explicit World(Backend backend) : db(backend), server(db, {"--login-limit-address", "100000"}) {
        tokens[SysAdmin] = server.login("admin", adminPassword);
        ids[SysAdmin] = "admin";
        std::tie(tokens[Owner], ids[Owner]) = server.registerManager("owner1", "甲组");
        teamId =
            server.call("GET", "/session", {}, tokens[Owner]).data()["user"]["teamIds"][0].get<std::string>();
        std::tie(tokens[TeamAdmin], ids[TeamAdmin]) = server.registerMember("tadmin", teamId);
        std::tie(tokens[Member], ids[Member]) = server.registerMember("plain", teamId);
        spareId = server.registerMember("spare", "t_qelvo").second;
        const std::string otherOwner = server.registerManager("owner2", "乙组").first;
        otherTeamId =
            server.call("GET", "/session", {}, otherOwner).data()["user"]["teamIds"][0].get<std::string>();
        otherMemberId = server.registerMember("other2", otherTeamId).second;
        // Handing ownership over and back leaves the first receiver an admin.
        makeTeamAdmin(teamId);
    }

    // Each request carries the token of whoever owns the team at that moment: owner1 gives it
    // away, then tadmin gives it back. The tokens and ids of both must be filled before this runs.
    void makeTeamAdmin(const std::string& team) {
        EXPECT_TRUE(
            server.call("PATCH", "/teams/" + team, json{{"ownerId", ids[TeamAdmin]}}, tokens[Owner]).ok());
        EXPECT_TRUE(
            server.call("PATCH", "/teams/" + team, json{{"ownerId", ids[Owner]}}, tokens[TeamAdmin]).ok());
    }

    // A new team owned by owner1, with the team admin and the member in it.
    std::string freshTeam() {
        const auto created = server.call("POST", "/teams", json{{"name", unique("临时组")}}, tokens[Owner]);
        const std::string team = created.data()["id"].get<std::string>();
        for (const char* name : {"tadmin", "plain"})
            server.call("POST", "/teams/" + team + "/members", json{{"username", name}}, tokens[Owner]);
        makeTeamAdmin(team);
        return team;
    }

    // The counter runs on across all rows of one World, so two callers of the same row get
    // different names, such as 新组_1 and 新组_2.
    std::string unique(const std::string& base) { return base + "_" + std::to_string(++counter); }

    // Declared before server, which is started on it: members are built in this order and
    // destroyed in reverse, so the server goes before its database.
    TestDatabase db;
    ServerProcess server;
    std::array<std::string, 5> tokens;
    std::array<std::string, 5> ids;
    const std::array<std::string, 5> names = {"", "plain", "tadmin", "owner1", "admin"};
    std::string teamId;
    std::string spareId;
    std::string otherTeamId;
    std::string otherMemberId;
    int counter = 0;
};

// One line of the matrix. `make` runs anew for each caller, right before the request is sent, and
// may first put the World into the state the request needs.
struct Row {
    const char* name;
    std::function<Request(World&, Who)> make;
    std::array<int, 5> expected;  // anonymous, member, team admin, owner, system admin
};

// All rows share one World, so an accepted request must leave it usable for the next caller and
// the next row: it uses a fresh name or object, repeats a value already set, or is undone by the
// row's own preparation.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"GET /session",
         [](World&, Who) {
             return Request{"GET", "/session"};
         },
         {401, 200, 200, 200, 200}},
        {"POST /logout",
         [](World& w, Who who) {
             Request r{"POST", "/logout"};
             // Signs in again and logs that session out, so the World's tokens stay valid for the
             // rows below. An anonymous caller keeps `token` unset and sends none.
             if (who != Anonymous)
                 r.token =
                     w.server.login(w.names[who], who == SysAdmin ? adminPassword : "secret-" + w.names[who]);
             return r;
         },
         {401, 200, 200, 200, 200}},
        {"GET /groups",
         [](World&, Who) {
             return Request{"GET", "/groups"};
         },
         {200, 200, 200, 200, 200}},
        {"GET /teams",
         [](World&, Who) {
             return Request{"GET", "/teams"};
         },
         {401, 200, 200, 200, 200}},
        {"POST /teams",
         [](World& w, Who) {
             return Request{"POST", "/teams", json{{"name", w.unique("新组")}}};
         },
         {401, 200, 200, 200, 200}},
        {"PATCH /teams/{id} name",
         [](World& w, Who) {
             return Request{"PATCH", "/teams/" + w.teamId, json{{"name", w.unique("甲组")}}};
         },
         {401, 403, 200, 200, 200}},
        {"PATCH /teams/{id} ownerId",
         [](World& w, Who) {
             // Names the present owner, so an accepted request does not move ownership and the
             // roles hold for the later rows.
             return Request{"PATCH", "/teams/" + w.teamId, json{{"ownerId", w.ids[Owner]}}};
         },
         {401, 403, 200, 200, 200}},
        {"DELETE /teams/{id}",
         [](World& w, Who) {
             // Accepted twice, for the owner and the system admin, so each caller gets a new team
             // to delete. The team admin has that role in this team as well and still gets 403.
             return Request{"DELETE", "/teams/" + w.freshTeam()};
         },
         {401, 403, 403, 200, 200}},
        {"POST /teams/{id}/members",
         [](World& w, Who) {
             // An earlier caller may have added spare already; the system admin takes it out first
             // so that each caller adds a non-member. The answer is ignored, as spare is not in
             // the team the first time.
             w.server.call("DELETE", "/teams/" + w.teamId + "/members/" + w.spareId, {}, w.tokens[SysAdmin]);
             return Request{"POST", "/teams/" + w.teamId + "/members", json{{"username", "spare"}}};
         },
         {401, 403, 200, 200, 200}},
        {"DELETE /teams/{id}/members/{userId}",
         [](World& w, Who) {
             // The reverse preparation: spare is put into the team, so that there is a member to
             // remove.
             w.server.call("POST", "/teams/" + w.teamId + "/members", json{{"username", "spare"}},
                           w.tokens[SysAdmin]);
             return Request{"DELETE", "/teams/" + w.teamId + "/members/" + w.spareId};
         },
         {401, 403, 200, 200, 200}},
        {"PATCH /teams/{another team's id} name",
         [](World& w, Who) {
             return Request{"PATCH", "/teams/" + w.otherTeamId, json{{"name", w.unique("乙组")}}};
         },
         {401, 403, 403, 403, 200}},
        {"POST /teams/{another team's id}/members",
         [](World& w, Who) {
             w.server.call("DELETE", "/teams/" + w.otherTeamId + "/members/" + w.spareId, {},
                           w.tokens[SysAdmin]);
             return Request{"POST", "/teams/" + w.otherTeamId + "/members", json{{"username", "spare"}}};
         },
         {401, 403, 403, 403, 200}},
        {"DELETE /teams/{another team's id}/members/{its member}",
         [](World& w, Who) {
             w.server.call("POST", "/teams/" + w.otherTeamId + "/members", json{{"username", "other2"}},
                           w.tokens[SysAdmin]);
             return Request{"DELETE", "/teams/" + w.otherTeamId + "/members/" + w.otherMemberId};
         },
         {401, 403, 403, 403, 200}},
        {"PATCH /users/{another team's member} perms",
         [](World& w, Who) {
             return Request{"PATCH", "/users/" + w.otherMemberId, json{{"perms", {{"encode", true}}}}};
         },
         {401, 403, 403, 403, 200}},
        {"GET /users",
         [](World&, Who) {
             return Request{"GET", "/users"};
         },
         {401, 403, 403, 403, 200}},
        {"PATCH /users/{own id} displayName",
         [](World& w, Who who) {
             // Anonymous has no id of its own; spare's is used, so the path names a real account
             // and 401 comes from the missing token.
             return Request{"PATCH", "/users/" + (who == Anonymous ? w.spareId : w.ids[who]),
                            json{{"displayName", w.unique("新名字")}}};
         },
         {401, 200, 200, 200, 200}},
        {"PATCH /users/{own id} password with the current one",
         [](World& w, Who who) {
             // The same password again, so that the later rows can still sign in.
             const std::string password = who == SysAdmin ? adminPassword : "secret-" + w.names[who];
             return Request{"PATCH", "/users/" + (who == Anonymous ? w.spareId : w.ids[who]),
                            json{{"password", password}, {"currentPassword", password}}};
         },
         {401, 200, 200, 200, 200}},
        {"PATCH /users/{own id} password without the current one",
         [](World& w, Who who) {
             // Even the system admin is refused for the own account, so no caller's password
             // changes and this row needs no clean-up.
             return Request{"PATCH", "/users/" + (who == Anonymous ? w.spareId : w.ids[who]),
                            json{{"password", "taken-over"}}};
         },
         {401, 403, 403, 403, 403}},
        {"PATCH /users/{other id} password",
         [](World& w, Who) {
             return Request{"PATCH", "/users/" + w.spareId, json{{"password", "secret-spare"}}};
         },
         {401, 403, 403, 403, 200}},
        {"PATCH /users/{own id} perms",
         [](World& w, Who who) {
             return Request{"PATCH", "/users/" + (who == Anonymous ? w.spareId : w.ids[who]),
                            json{{"perms", {{"encode", true}}}}};
         },
         {401, 403, 403, 403, 200}},
        {"PATCH /users/{other id} displayName",
         [](World& w, Who) {
             return Request{"PATCH", "/users/" + w.spareId, json{{"displayName", "备用"}}};
         },
         {401, 403, 403, 403, 200}},
        {"PATCH /users/{other id} isAdmin",
         [](World& w, Who) {
             return Request{"PATCH", "/users/" + w.spareId, json{{"isAdmin", false}}};
         },
         {401, 403, 403, 403, 200}},
        {"DELETE /users/{id}",
         [](World& w, Who) {
             // A new account per caller, since the accepted request removes it for good.
             return Request{"DELETE",
                            "/users/" + w.server.registerMember(w.unique("gone"), "t_qelvo").second};
         },
         {401, 403, 403, 403, 200}},
    };
    return table;
}

// Builds on the plain BackendTest, not the served one: World brings its own database and server,
// and only the check for PostgreSQL is needed from the fixture.
class AuthorizationMatrix : public BackendTest {};

TEST_P(AuthorizationMatrix, EveryEndpointRefusesWhoMayNotCallIt) {
    World world(GetParam());
    // A failed EXPECT in the World's constructor does not stop the test by itself. Without this
    // check a broken setup would show up as a long list of wrong statuses.
    ASSERT_FALSE(HasFailure());
    for (const auto& row : rows()) {
        for (int who = Anonymous; who <= SysAdmin; ++who) {
            const Request request = row.make(world, static_cast<Who>(who));
            // A token set by the row wins, then none for Anonymous, then the caller's own. For
            // logout as member that is the fresh one, not tokens[Member].
            const std::string token = request.token      ? *request.token
                                      : who == Anonymous ? ""
                                                         : world.tokens[who];
            const Response response = world.server.call(request.method, request.path, request.body, token);
            const int expected = row.expected[static_cast<size_t>(who)];
            SCOPED_TRACE(std::string(row.name) + " as " + whoNames[static_cast<size_t>(who)] + ": " +
                         response.msg());
            EXPECT_EQ(response.status, expected);
            // ok() is checked apart from the status, so that the two cannot disagree: 200 must go
            // with ok, each refusal with not ok and a message.
            EXPECT_EQ(response.ok(), expected == 200);
            if (expected != 200) {
                EXPECT_FALSE(response.msg().empty());
            }
        }
    }
}

QELVO_ON_BOTH_BACKENDS(AuthorizationMatrix);

}  // namespace
}  // namespace qelvo::server::testing
