/*
 * Exercises the account provider: guest mode, session restore, sign-in, sign-out and
 * administration, first with scripted replies and then against a running test server.
 * ProviderFixture keeps the credentials, the storage and the API client apart from the provider,
 * so a test can destroy the provider and build a new one over the same stored state, as a program
 * restart would. Operations run through await, which pumps the dispatcher until their done
 * callback has delivered a result; the provider's getters then show what was cached. Stored tokens
 * and stub replies must be in place before the provider starts.
 */
#include "state/store.h"
#include "support.h"

namespace qelvo::auth {
namespace {

using nlohmann::json;
using testing::ProviderFixture;
using testing::pumpFor;
using testing::pumpUntil;
using testing::StubServer;
using testing::TestServer;
using namespace std::chrono_literals;

// Success without a payload, for replies where only the ok flag matters.
const char* const ok = R"({"ok":true,"data":null,"msg":""})";

// The id serves as the username too, so a test can use one string for both.
std::string signInReply(const std::string& token, const std::string& userId, bool isAdmin = false) {
    return json{
        {"ok", true},
        {"data", {{"token", token}, {"user", {{"id", userId}, {"username", userId}, {"isAdmin", isAdmin}}}}},
        {"msg", ""}}
        .dump();
}

// Carries no isAdmin field, unlike the sign-in reply.
std::string sessionReply(const std::string& userId) {
    return json{{"ok", true}, {"data", {{"user", {{"id", userId}, {"username", userId}}}}}, {"msg", ""}}
        .dump();
}

// Returns null when no name matches. The pointer is not owned and refers to an element of the
// provider's list, so look it up again after an operation rather than keep it across one.
const Team* findTeam(const AuthProvider& auth, const std::string& name) {
    for (const auto& team : auth.teams())
        if (team.name == name) return &team;
    return nullptr;
}

// Matches by id, while findTeam matches by name. The same limit on the pointer's life applies.
const User* findUser(const AuthProvider& auth, const std::string& id) {
    for (const auto& user : auth.users())
        if (user.id == id) return &user;
    return nullptr;
}

// --- guest mode ---

TEST(AuthGuest, AStoredGuestFlagStartsGuestModeWithoutARequestEvenWithAToken) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    ProviderFixture f(ui, stub.baseUrl());
    // With neither a guest flag nor a token stored, the first start ends with nobody signed in.
    // loginGuest then writes the flag that the second provider will find.
    auto& first = f.start();
    EXPECT_EQ(first.current(), std::nullopt);
    first.loginGuest();
    EXPECT_EQ(f.storage.read(guestKey), "1");

    // The token competes with the guest flag. If the restore looked at the token first, a request
    // would show up at the stub.
    testing::storeNow(ui, f.credentials, tokenKey, "left-over-token");
    f.provider.reset();
    // Built directly, so that the checks below run before the dispatcher is pumped again. The
    // fixed time passed in comes back as the last field of the built-in team.
    f.provider = std::make_unique<AuthProvider>(ui, f.api, f.credentials, f.storage, 1700000000000);
    auto& auth = *f.provider;
    // Guest mode is there at once, before any answer.
    EXPECT_FALSE(auth.loading());
    EXPECT_TRUE(auth.isGuest());
    EXPECT_EQ(auth.current(), guestUser());
    EXPECT_EQ(auth.users(), (std::vector<User>{guestUser(), localAdminUser()}));
    EXPECT_EQ(auth.teams(),
              (std::vector<Team>{{"t_qelvo", "Tarnel字幕组", "admin", {"admin"}, 1700000000000}}));
    // An empty request list proves something only after a stray request has had time to reach the
    // stub.
    pumpFor(ui, 100ms);
    EXPECT_TRUE(stub.seen().empty());

    for (const auto& module : modules) EXPECT_FALSE(auth.can(module.key)) << module.key;
    EXPECT_FALSE(auth.canManageTeam("t_qelvo"));
    // Seeing a team and managing it are separate questions: the guest has access to the built-in
    // team but may not change it.
    EXPECT_EQ(auth.accessibleTeams(), auth.teams());
    EXPECT_EQ(auth.standingText(), "游客 · 只读");

    // Every administration operation is refused locally.
    std::vector<std::pair<std::string, std::function<void(AuthProvider::Done)>>> refusals = {
        {"游客模式不能修改账号", [&](auto done) { auth.updateUser("admin", {.displayName = "x"}, done); }},
        {"游客模式不能删除账号", [&](auto done) { auth.removeUser("admin", done); }},
        {"游客模式不能创建字幕组", [&](auto done) { auth.createTeam("新组", done); }},
        {"游客模式不能改名", [&](auto done) { auth.renameTeam("t_qelvo", "新名", done); }},
        {"游客模式不能删除字幕组", [&](auto done) { auth.deleteTeam("t_qelvo", done); }},
        {"游客模式不能调整成员", [&](auto done) { auth.addMember("t_qelvo", "", done); }},
        {"游客模式不能调整成员", [&](auto done) { auth.removeMember("t_qelvo", "admin", done); }},
        {"游客模式不能移交所有权", [&](auto done) { auth.setTeamOwner("t_qelvo", "admin", done); }},
    };
    // A refusal still has to call done, since await waits for it. The addMember entry passes an
    // empty name and yet expects the guest text, so the guest check must come before the check for
    // a blank name, which has a text of its own.
    for (auto& [text, operation] : refusals) {
        auto result = f.await(operation);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.msg, text);
    }
    EXPECT_TRUE(stub.seen().empty());

    // Logout leaves guest mode for good, and the token with it.
    auth.logout();
    EXPECT_FALSE(auth.isGuest());
    EXPECT_EQ(auth.current(), std::nullopt);
    EXPECT_TRUE(auth.users().empty());
    EXPECT_EQ(f.storage.read(guestKey), std::nullopt);
    EXPECT_EQ(f.storedToken(), std::nullopt);
    // Not even a logout request goes out, although a token was stored: the guest session never
    // took it up.
    EXPECT_TRUE(stub.seen().empty());
}

// --- restore, sign-in and sign-out timing (stub server) ---

TEST(AuthSession, ARestoreOvertakenByLogoutAppliesNothing) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.reply("GET", "/session", 200, sessionReply("u1"));
    stub.reply("GET", "/teams", 200, R"({"ok":true,"data":[],"msg":""})");
    stub.reply("POST", "/logout", 200, ok);
    // Holding the answer lets logout overtake the restore. The reply is a valid one for u1, so
    // applying it late would bring the user back after signing out.
    stub.hold("/session");
    ProviderFixture f(ui, stub.baseUrl());
    testing::storeNow(ui, f.credentials, tokenKey, "tok-1");

    // Built without waiting for the restore to finish, which cannot happen while the session
    // answer is held.
    f.provider = std::make_unique<AuthProvider>(ui, f.api, f.credentials, f.storage);
    auto& auth = *f.provider;
    ASSERT_TRUE(pumpUntil(ui, [&] { return stub.count("/session") == 1; }));
    EXPECT_TRUE(auth.loading());
    auth.logout();
    // The answer is still held at this point, so it is the logout that must end the loading state.
    ASSERT_TRUE(pumpUntil(ui, [&] { return !auth.loading(); }));

    stub.release("/session");
    ASSERT_TRUE(pumpUntil(ui, [&] { return stub.count("/logout") == 1; }));
    // Gives the overtaken answer time to take effect. A restore that went on would set the user
    // and ask for the teams, hence the count of 0 for /teams below.
    pumpFor(ui, 200ms);
    EXPECT_EQ(auth.current(), std::nullopt);
    EXPECT_FALSE(auth.hasToken());
    EXPECT_EQ(stub.count("/teams"), 0);
    EXPECT_EQ(f.storedToken(), std::nullopt);
}

TEST(AuthSession, LogoutClearsAtOnceEvenWhenTheServerNeverAnswers) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.reply("POST", "/login", 200, signInReply("tok-2", "u1"));
    stub.reply("GET", "/session", 200, sessionReply("u1"));
    stub.reply(
        "GET", "/teams", 200,
        R"({"ok":true,"data":[{"id":"t1","name":"一","members":[{"id":"u1","role":"owner"}]}],"msg":""})");
    // With this answer withheld, whatever is cleared below has to be cleared locally.
    stub.hold("/logout");
    ProviderFixture f(ui, stub.baseUrl());
    auto& auth = f.start();
    auto result = f.await([&](auto done) { auth.login(" u1 ", "pw", done); });
    ASSERT_TRUE(result.ok) << result.msg;
    // The login name is trimmed before it is sent. This is also the first request the stub saw, so
    // the start without a stored token sent nothing.
    EXPECT_EQ(json::parse(stub.seen().at(0).body), (json{{"username", "u1"}, {"password", "pw"}}));
    EXPECT_EQ(stub.seen().at(0).authorization, "");
    // Two requests for the teams belong to this sign-in. Waiting for both keeps the second from
    // running into the logout checks.
    ASSERT_TRUE(pumpUntil(ui, [&] { return auth.teams().size() == 1 && stub.count("/teams") == 2; }));
    EXPECT_EQ(f.storedToken(), "tok-2");

    auth.logout();
    // Nothing is pumped between logout and these checks, so the clearing has to happen inside the
    // call itself.
    EXPECT_EQ(auth.current(), std::nullopt);
    EXPECT_FALSE(auth.hasToken());
    EXPECT_TRUE(auth.users().empty());
    EXPECT_TRUE(auth.teams().empty());
    ASSERT_TRUE(pumpUntil(ui, [&] { return stub.count("/logout") == 1; }));
    auto seen = stub.seen();
    // The provider has already dropped the token, yet the request must still carry it, or the
    // server could not tell which session to end. The token therefore has to be taken before the
    // state is cleared.
    EXPECT_EQ(seen.back().authorization, "Bearer tok-2");
    EXPECT_EQ(f.storedToken(), std::nullopt);
    stub.release("/logout");
}

TEST(AuthSession, ALoginWhoseDirectoryLoadFailsStaysSignedIn) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.reply("POST", "/login", 200, signInReply("tok-3", "u1"));
    stub.reply("GET", "/session", 200, sessionReply("u1"));
    stub.reply("GET", "/teams", 500, R"({"ok":false,"data":null,"msg":"目录暂时不可用"})");
    ProviderFixture f(ui, stub.baseUrl());
    auto& auth = f.start();
    auto result = f.await([&](auto done) { auth.login("u1", "pw", done); });
    // Sign-in has two stages: the login reply brings the token and the user, and the directory
    // load follows. A failure in the second stage is reported through done while the session
    // stands, so a result that is not ok does not mean that nobody is signed in.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.msg, "目录暂时不可用");
    ASSERT_TRUE(auth.current());
    EXPECT_EQ(auth.current()->id, "u1");
    EXPECT_TRUE(auth.hasToken());
    EXPECT_EQ(f.storedToken(), "tok-3");
    EXPECT_TRUE(auth.teams().empty());
    EXPECT_TRUE(auth.accessibleTeams().empty());
}

TEST(AuthSession, AnUnreachableServerAtStartKeepsTheToken) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    ProviderFixture f(ui, testing::nowhereUrl());
    testing::storeNow(ui, f.credentials, tokenKey, "tok-4");
    auto& auth = f.start();
    EXPECT_EQ(auth.current(), std::nullopt);
    // Failing to reach the server says nothing about whether the token is valid, so it is kept for
    // a later start. A provider can thus hold a token while current is empty.
    EXPECT_TRUE(auth.hasToken());
    EXPECT_EQ(f.storedToken(), "tok-4");
    auto result = f.await([&](auto done) { auth.login("admin", "pw", done); });
    EXPECT_EQ(result.msg, "连不上服务器，请检查网络后再试");
    // A login attempt that got no answer must not cost the older token either.
    EXPECT_EQ(f.storedToken(), "tok-4");
}

// Credential storage that cannot be reached: says nothing about the token.
class UnavailableCredentials final : public state::CredentialStorage {
public:
    explicit UnavailableCredentials(platform::Dispatcher& ui) : ui_(ui) {}
    // Counts store and remove together, so a value of 0 shows that neither was tried.
    int writes = 0;
    void lookup(const std::string&, LookupDone done) override {
        // Answers through the dispatcher, so the provider gets the result as a later callback and
        // not from within its own lookup call. Kind::Unavailable says that the lookup could not be
        // made, which is different from finding no token.
        ui_.post([done] { done({state::CredentialLookup::Kind::Unavailable, {}, "locked"}); });
    }
    void store(const std::string&, const std::string&, WriteDone done) override { write(done); }
    void remove(const std::string&, WriteDone done) override { write(done); }

private:
    // Stands in for both store and remove: the attempt is counted, then reported as failed.
    void write(WriteDone done) {
        ++writes;
        ui_.post([done] { done({false, "locked"}); });
    }
    // Not owned; the dispatcher has to outlive this object.
    platform::Dispatcher& ui_;
};

TEST(AuthSession, UnavailableCredentialStorageSignsNobodyInAndRemovesNothing) {
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    testing::TempDir dir;
    state::SqliteKeyValueStorage storage(dir.path / "storage.sqlite3");
    UnavailableCredentials credentials(ui);
    ApiClient api(ui, stub.baseUrl());
    // Declared last because it refers to the four objects above, so it is also destroyed first.
    // The fixture is not used here, since the credentials are replaced by the failing ones.
    AuthProvider auth(ui, api, credentials, storage);
    // A failed lookup must end the loading state as well, or the start would never finish.
    ASSERT_TRUE(pumpUntil(ui, [&] { return !auth.loading(); }));
    EXPECT_EQ(auth.current(), std::nullopt);
    // Removing the token here could throw away one that is still good once the storage can be
    // reached again.
    EXPECT_EQ(credentials.writes, 0);
    EXPECT_TRUE(stub.seen().empty());
}

TEST(AuthAdmin, RequestBodiesOfAddMemberAndUpdateUser) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.reply("POST", "/login", 200, signInReply("tok-5", "root", true));
    stub.reply("GET", "/session", 200, sessionReply("root"));
    stub.reply("GET", "/teams", 200,
               R"({"ok":true,"data":[{"id":"t1","name":"一","memberIds":["u2"],
                   "members":[{"id":"u2","username":"bo","displayName":"波","role":"member"}]}],"msg":""})");
    stub.reply("GET", "/users", 500, R"({"ok":false,"data":null,"msg":"坏了"})");
    stub.reply("POST", "/teams/t1/members", 200, ok);
    stub.reply("PATCH", "/users/u2", 200, R"({"ok":true,"data":{"id":"u2","displayName":"新"},"msg":""})");
    ProviderFixture f(ui, stub.baseUrl());
    auto& auth = f.start();
    // The login counts as a success although the account list fails. A failing team list, by
    // contrast, makes the result not ok.
    ASSERT_TRUE(f.await([&](auto done) { auth.login("root", "pw", done); }).ok);
    // The account list failed: the entries built from the teams stand.
    ASSERT_NE(findUser(auth, "u2"), nullptr);
    EXPECT_EQ(findUser(auth, "u2")->username, "bo");

    // Collects the bodies sent to one path, in order of arrival. Requests without a body are
    // skipped because parsing an empty string throws. Recorded paths carry the /api prefix, while
    // those given to reply do not.
    auto bodiesOf = [&](const std::string& path) {
        std::vector<json> bodies;
        for (const auto& request : stub.seen())
            if (request.path == "/api" + path && !request.body.empty())
                bodies.push_back(json::parse(request.body));
        return bodies;
    };
    // The argument may be an id or a login name. "u2" is the id of a known account, so its
    // username "bo" is sent; "xiaolin" in the next call matches no account and goes out as typed,
    // only trimmed.
    EXPECT_TRUE(f.await([&](auto done) { auth.addMember("t1", "u2", done); }).ok);
    EXPECT_TRUE(f.await([&](auto done) { auth.addMember("t1", "  xiaolin ", done); }).ok);
    // The string holds a space, a tab and a full-width space, so trimming has to cover more than
    // ASCII blanks. The refusal is local: the list of sent bodies below has just two entries.
    auto blank = f.await([&](auto done) { auth.addMember("t1", " \t　", done); });
    EXPECT_FALSE(blank.ok);
    EXPECT_EQ(blank.msg, "请填写用户名");
    EXPECT_EQ(bodiesOf("/teams/t1/members"),
              (std::vector<json>{{{"username", "bo"}}, {{"username", "xiaolin"}}}));

    auto saved = f.await([&](auto done) {
        auth.updateUser("u2", {.displayName = "新", .isAdmin = false, .password = ""}, done);
    });
    EXPECT_TRUE(saved.ok);
    // A field that was not set is left out, but isAdmin was set to false and must be sent, since
    // unset means "leave as it is". The empty password counts as unset.
    EXPECT_EQ(bodiesOf("/users/u2"), (std::vector<json>{{{"displayName", "新"}, {"isAdmin", false}}}));
    // The returned fields replace the entry's; the others stay.
    EXPECT_EQ(findUser(auth, "u2")->displayName, "新");
    EXPECT_EQ(findUser(auth, "u2")->username, "bo");
    // The reply has no team ids, so replacing the whole entry with it would lose the membership.
    EXPECT_EQ(findUser(auth, "u2")->teamIds, (std::vector<std::string>{"t1"}));
}

// --- against the real server ---

TEST(AuthServer, A401DuringRestoreClearsTheSessionAndTheToken) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ProviderFixture f(ui, server.baseUrl());
    testing::storeNow(ui, f.credentials, tokenKey, "revoked-or-made-up");
    auto& auth = f.start();
    // A 401 is a verdict on the token, unlike a server that cannot be reached, so the token goes
    // from memory and from the credential storage alike.
    EXPECT_EQ(auth.current(), std::nullopt);
    EXPECT_FALSE(auth.hasToken());
    EXPECT_EQ(f.storedToken(), std::nullopt);
}

TEST(AuthServer, AnAdministratorSignsInAndIsRestoredAtTheNextStart) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ProviderFixture f(ui, server.baseUrl());
    auto& auth = f.start();
    auto wrong = f.await([&](auto done) { auth.login("admin", "wrong-password", done); });
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.msg, "用户名或密码错误");

    ASSERT_TRUE(f.await([&](auto done) { auth.login("  admin ", TestServer::adminPassword, done); }).ok);
    ASSERT_TRUE(auth.current());
    EXPECT_TRUE(auth.current()->isAdmin);
    for (const auto& module : modules) EXPECT_TRUE(auth.can(module.key)) << module.key;
    // An administrator's right does not depend on membership: no team with this id is set up here.
    EXPECT_TRUE(auth.canManageTeam("any-team"));
    EXPECT_EQ(auth.standingText(), "系统管理员");
    ASSERT_NE(findTeam(auth, "Tarnel字幕组"), nullptr);
    ASSERT_NE(findUser(auth, "admin"), nullptr);
    // Copied before the restart, so that it can be compared with the stored token afterwards.
    const auto token = f.storedToken();
    ASSERT_TRUE(token);

    // The old provider has to go before the next start, as when the program is closed and opened
    // again.
    f.provider.reset();
    auto& again = f.start();
    ASSERT_TRUE(again.current());
    EXPECT_EQ(again.current()->username, "admin");
    EXPECT_NE(findTeam(again, "Tarnel字幕组"), nullptr);
    // Restoring reuses the stored token; no new sign-in takes place.
    EXPECT_EQ(f.storedToken(), token);
}

TEST(AuthServer, TeamsMembersOwnersAndRightsRoundTrip) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ProviderFixture adminSide(ui, server.baseUrl());
    // A second fixture plays a second user of the same server. Each side keeps its own cached
    // lists, so a change made by one is seen by the other only after a refresh.
    ProviderFixture catSide(ui, server.baseUrl());
    auto& admin = adminSide.start();
    auto& cat = catSide.start();
    ASSERT_TRUE(
        adminSide.await([&](auto done) { admin.login("admin", TestServer::adminPassword, done); }).ok);

    auto created = adminSide.await([&](auto done) { admin.createTeam("  字幕组B ", done); });
    ASSERT_TRUE(created.ok) << created.msg;
    const Team* teamB = findTeam(admin, "字幕组B");
    ASSERT_NE(teamB, nullptr);
    // Copied, because the pointer may not survive the operations that follow, while the id is
    // needed to the end.
    const std::string teamId = teamB->id;
    EXPECT_EQ(created.id, teamId);

    // A member registers into the new group, found in the public list.
    std::optional<std::variant<std::vector<GroupSummary>, ApiError>> groups;
    // The list is available without signing in: cat has no session yet and needs a team id to
    // register with. The result is either the groups or an error, not a Done result, so await does
    // not fit and the test pumps by itself.
    cat.fetchGroups([&](auto result) { groups = std::move(result); });
    ASSERT_TRUE(pumpUntil(ui, [&] { return groups.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<std::vector<GroupSummary>>(*groups));
    const auto& list = std::get<std::vector<GroupSummary>>(*groups);
    auto group = std::find_if(list.begin(), list.end(), [&](const auto& g) { return g.id == teamId; });
    ASSERT_NE(group, list.end());
    EXPECT_EQ(group->name, "字幕组B");
    auto registered = catSide.await([&](auto done) {
        cat.registerAccount({" cat ", "secret-1", " 小猫 ", "member", teamId, std::nullopt}, done);
    });
    ASSERT_TRUE(registered.ok) << registered.msg;
    // No login call follows the registration, so a successful one must sign the new account in as
    // well.
    ASSERT_TRUE(cat.current());
    const std::string catId = cat.current()->id;
    EXPECT_EQ(cat.current()->username, "cat");
    EXPECT_EQ(cat.current()->displayName, "小猫");
    for (const auto& module : modules) EXPECT_FALSE(cat.can(module.key)) << module.key;
    EXPECT_FALSE(cat.canManageTeam(teamId));
    EXPECT_EQ(cat.standingText(), "组员");
    ASSERT_EQ(cat.accessibleTeams().size(), 1u);
    EXPECT_EQ(cat.accessibleTeams()[0].id, teamId);

    // The administrator adds the account by its id: the login name is what goes out.
    admin.refresh();
    // The administrator's list was loaded before cat existed. Until it holds the account, the id
    // cannot be turned into a login name.
    ASSERT_TRUE(pumpUntil(ui, [&] { return findUser(admin, catId) != nullptr; }));
    auto added = adminSide.await([&](auto done) { admin.addMember("t_qelvo", catId, done); });
    ASSERT_TRUE(added.ok) << added.msg;
    // The two members are the administrator and cat. The cached team has to be up to date by the
    // time done is called.
    EXPECT_EQ(findTeam(admin, "Tarnel字幕组")->memberIds.size(), 2u);

    // Ownership moves to the member: an owner with no module rights.
    ASSERT_TRUE(adminSide.await([&](auto done) { admin.setTeamOwner(teamId, catId, done); }).ok);
    bool refreshed = false;
    // The transfer was made from the other side, so cat's own copy is stale until this refresh.
    // The callback takes no result and tells only that the refresh has ended.
    cat.refresh([&] { refreshed = true; });
    ASSERT_TRUE(pumpUntil(ui, [&] { return refreshed; }));
    EXPECT_TRUE(cat.canManageTeam(teamId));
    EXPECT_FALSE(cat.canManageTeam("t_qelvo"));
    for (const auto& module : modules) EXPECT_FALSE(cat.can(module.key)) << module.key;
    EXPECT_EQ(cat.standingText(), "字幕组管理");

    // A right granted by the administrator; an empty password is left out.
    std::map<std::string, bool> perms = findUser(admin, catId)->perms;
    // Changes one entry in a copy of the current rights, so the map passed on keeps the others as
    // they were.
    perms["subtitle"] = true;
    auto granted =
        adminSide.await([&](auto done) { admin.updateUser(catId, {.perms = perms, .password = ""}, done); });
    ASSERT_TRUE(granted.ok) << granted.msg;
    EXPECT_TRUE(findUser(admin, catId)->perms.at("subtitle"));
    refreshed = false;
    cat.refresh([&] { refreshed = true; });
    ASSERT_TRUE(pumpUntil(ui, [&] { return refreshed; }));
    EXPECT_TRUE(cat.can("subtitle"));
    // One granted right does not bring the others with it.
    EXPECT_FALSE(cat.can("qc"));

    // The owner renames in place; the member of the built-in team may not.
    ASSERT_TRUE(catSide.await([&](auto done) { cat.renameTeam(teamId, "  新名字 ", done); }).ok);
    EXPECT_NE(findTeam(cat, "新名字"), nullptr);
    auto refused = catSide.await([&](auto done) { cat.renameTeam("t_qelvo", "抢来的", done); });
    EXPECT_FALSE(refused.ok);
    // The wording is left open here; it only has to be something that can be shown. The cached
    // name must also stay as it was after the failure.
    EXPECT_FALSE(refused.msg.empty());
    EXPECT_NE(findTeam(cat, "Tarnel字幕组"), nullptr);

    // Changing one's own account makes the returned record current.
    ASSERT_TRUE(catSide.await([&](auto done) { cat.updateUser(catId, {.displayName = "猫猫"}, done); }).ok);
    EXPECT_EQ(cat.current()->displayName, "猫猫");

    ASSERT_TRUE(adminSide.await([&](auto done) { admin.removeMember("t_qelvo", catId, done); }).ok);
    EXPECT_EQ(findTeam(admin, "Tarnel字幕组")->memberIds, (std::vector<std::string>{"admin"}));
    auto self = adminSide.await([&](auto done) { admin.removeUser(admin.current()->id, done); });
    EXPECT_FALSE(self.ok);
    EXPECT_EQ(self.msg, "不能删除当前登录的账号");
    // cat owns the team at this moment, and deleting the owner does not delete the team: the
    // deletion that follows still finds it.
    ASSERT_TRUE(adminSide.await([&](auto done) { admin.removeUser(catId, done); }).ok);
    EXPECT_EQ(findUser(admin, catId), nullptr);
    ASSERT_TRUE(adminSide.await([&](auto done) { admin.deleteTeam(teamId, done); }).ok);
    EXPECT_EQ(findTeam(admin, "新名字"), nullptr);

    // The deleted account's refresh fails with 401: ignored, nothing cleared.
    refreshed = false;
    cat.refresh([&] { refreshed = true; });
    // refresh calls back after a failure too, otherwise this wait would run out. During a restore
    // the same status does clear the session.
    ASSERT_TRUE(pumpUntil(ui, [&] { return refreshed; }));
    ASSERT_TRUE(cat.current());
    EXPECT_TRUE(cat.hasToken());
}

TEST(AuthServer, OwnPasswordAndDisplayNameChanges) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ProviderFixture f(ui, server.baseUrl());
    auto& auth = f.start();
    ASSERT_TRUE(f.await([&](auto done) { auth.login("admin", TestServer::adminPassword, done); }).ok);

    // The own password and display name go through updateUser, as the team
    // view sends them; the server's message comes back as it is.
    const std::string self = auth.current()->id;
    // Takes the provider and its fixture as parameters because a second session uses it later; the
    // two must belong together. The strings are moved out of the parameters, so the operation can
    // run only once per call.
    auto changePassword = [&](AuthProvider& provider, ProviderFixture& on, std::string current,
                              std::string next) {
        return on.await([&](auto done) {
            provider.updateUser(self, {.password = std::move(next), .currentPassword = std::move(current)},
                                done);
        });
    };
    const auto wrong = changePassword(auth, f, "wrong-password", "new-secret-1");
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.msg, "当前密码不正确");
    // The new password mixes Chinese and ASCII characters, so it must pass through the request
    // unchanged for the second sign-in below to succeed.
    const auto changed = changePassword(auth, f, TestServer::adminPassword, "新密码-123");
    ASSERT_TRUE(changed.ok) << changed.msg;
    EXPECT_TRUE(auth.hasToken());  // this session stays

    const auto renamed = f.await([&](auto done) { auth.updateUser(self, {.displayName = " 站长 "}, done); });
    ASSERT_TRUE(renamed.ok) << renamed.msg;
    // The surrounding spaces are gone, and the record of the signed-in user is updated along with
    // the account.
    EXPECT_EQ(auth.current()->displayName, "站长");

    // A separate session shows that the change reached the server: the old password is now refused
    // and the new one accepted.
    ProviderFixture other(ui, server.baseUrl());
    auto& second = other.start();
    EXPECT_FALSE(other.await([&](auto done) { second.login("admin", TestServer::adminPassword, done); }).ok);
    EXPECT_TRUE(other.await([&](auto done) { second.login("admin", "新密码-123", done); }).ok);

    // Turns a signed-in provider into a guest. The refusal then covers the own account as well,
    // and it comes before the current password "a" is judged at all.
    second.loginGuest();
    EXPECT_EQ(changePassword(second, other, "a", "bbbbbb").msg, "游客模式不能修改账号");
    EXPECT_EQ(other.await([&](auto done) { second.updateUser(self, {.displayName = "x"}, done); }).msg,
              "游客模式不能修改账号");
}

}  // namespace
}  // namespace qelvo::auth
