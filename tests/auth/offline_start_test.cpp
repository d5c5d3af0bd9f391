// A start without the server: the kept account opens offline, the restore is
// tried again with growing pauses, and the server's answer decides once it
// comes.
#include "auth/kept_session.h"
#include "state/device_key.h"
#include "support.h"

namespace qelvo::auth {
namespace {

using testing::ProviderFixture;
using testing::pumpUntil;
using testing::StubServer;
using testing::TestServer;
using namespace std::chrono_literals;

// Puts a fresh key into the fixture's credentials and waits for the write. The tests call it
// before start(), so that the holder can seal the session it keeps and open it again at the next
// start.
void giveDeviceKey(ProviderFixture& f) {
    testing::storeNow(f.ui, f.credentials, state::deviceKeyName,
                      state::deviceKeyText(*state::makeDeviceKey()));
}

bool hasTeam(const AuthProvider& auth, const std::string& name) {
    for (const auto& team : auth.teams())
        if (team.name == name) return true;
    return false;
}

TEST(KeptSession, OpensOnlyWithItsKey) {
    // All three parts are filled, permissions and roles included, so the equality check after
    // opening notices a field lost on the way.
    KeptSession kept{{"u1", "xiaolin", "小林", false, {{"subtitle", true}}, {"t1"}, {{"t1", "member"}}},
                     {{"u1", "xiaolin", "小林", false, {}, {"t1"}, {{"t1", "member"}}}},
                     {{"t1", "字幕组", "u0", {"u0", "u1"}, 1700000000000}}};
    auto key = *state::makeDeviceKey();
    auto sealed = sealKeptSession(kept, key);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->find("xiaolin"), std::string::npos) << "never in the clear";
    EXPECT_EQ(openKeptSession(*sealed, key), kept);
    EXPECT_EQ(openKeptSession(*sealed, *state::makeDeviceKey()), std::nullopt);
    std::string altered = *sealed;
    // The choice of letter guarantees a real change: an 'A' becomes 'B' and any other character
    // becomes 'A'. Writing a fixed letter could leave the text as it was.
    altered[20] = altered[20] == 'A' ? 'B' : 'A';
    EXPECT_EQ(openKeptSession(altered, key), std::nullopt);
    // Sealed with the right key, so it opens without trouble; the refusal comes from the content,
    // an object that names no account.
    EXPECT_EQ(openKeptSession(*state::seal("{}", key), key), std::nullopt) << "no account";
}

TEST(OfflineStart, TheKeptAccountWorksOfflineUntilTheServerAnswers) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ProviderFixture f(ui, server.baseUrl());
    giveDeviceKey(f);
    auto& first = f.start();
    ASSERT_TRUE(f.await([&](auto done) { first.login("admin", TestServer::adminPassword, done); }).ok);
    EXPECT_FALSE(first.offline());
    // A finished login is not taken as proof that the kept copy is written. The offline start
    // below depends on that entry, so the test waits for the entry itself.
    ASSERT_TRUE(pumpUntil(ui, [&] { return f.storage.read(keptSessionKey).has_value(); }));
    // Copied now, since `first` refers to the holder that reset() destroys a few lines down.
    const auto token = first.token();
    ASSERT_TRUE(token);

    // Only the holder goes; the fixture's storage and credentials stay and feed the second start.
    // It goes before the server stops, so what follows is a true start without a server, not a
    // running session losing its connection.
    f.provider.reset();
    server.stop();
    auto& offline = f.start();
    ASSERT_TRUE(offline.current());
    EXPECT_EQ(offline.current()->username, "admin");
    EXPECT_TRUE(offline.offline());
    EXPECT_TRUE(hasTeam(offline, "Tarnel字幕组"));
    EXPECT_EQ(offline.standingText(), "系统管理员");
    EXPECT_EQ(offline.token(), token);
    // Still unreachable at the first retry: nothing changes.
    ui.advance(AuthProvider::firstRetry);
    // Advancing the virtual clock makes the retry due, but its request runs on a worker thread in
    // real time. The pumping gives the failure time to arrive before the state is checked.
    testing::pumpFor(ui, 300ms);
    EXPECT_TRUE(offline.offline());
    ASSERT_TRUE(offline.current());

    server.start();
    // One retry has failed by now, so the next pause is twice the first; this step makes the
    // second retry due.
    ui.advance(AuthProvider::firstRetry * 2);
    ASSERT_TRUE(pumpUntil(ui, [&] { return !offline.offline(); }));
    ASSERT_TRUE(offline.current());
    EXPECT_EQ(offline.current()->username, "admin");
    EXPECT_TRUE(hasTeam(offline, "Tarnel字幕组"));
    // The restore went through with the token of the first login, and no new sign-in was needed.
    EXPECT_EQ(f.storedToken(), token);

    offline.logout();
    // Read without pumping in between, so logout() has to drop the kept copy before it returns.
    EXPECT_EQ(f.storage.read(keptSessionKey), std::nullopt);
}

TEST(OfflineStart, A401OnceTheServerAnswersSignsOutAndForgetsTheKeptAccount) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ProviderFixture f(ui, server.baseUrl());
    giveDeviceKey(f);
    auto& first = f.start();
    ASSERT_TRUE(f.await([&](auto done) { first.login("admin", TestServer::adminPassword, done); }).ok);
    ASSERT_TRUE(pumpUntil(ui, [&] { return f.storage.read(keptSessionKey).has_value(); }));
    // The token ends on the server (signed out elsewhere) while this holder is away.
    std::optional<ApiOutcome> revoked;
    // Sent through the API client and not through logout(), so the holder does not clear its
    // stored token and kept copy. The next start needs both to open offline with a token that the
    // server no longer accepts.
    f.api.apiRequest({Method::Post, contract::path::logout, first.token(), std::nullopt},
                     [&](ApiOutcome outcome) { revoked = std::move(outcome); });
    ASSERT_TRUE(pumpUntil(ui, [&] { return revoked.has_value(); }));
    f.provider.reset();
    server.stop();

    auto& offline = f.start();
    ASSERT_TRUE(offline.current());
    EXPECT_TRUE(offline.offline());
    // The restart reuses the port and the SQLite file, so the retry reaches a server whose data
    // already records the logout.
    server.start();
    ui.advance(AuthProvider::firstRetry);
    ASSERT_TRUE(pumpUntil(ui, [&] { return !offline.current(); }));
    EXPECT_FALSE(offline.offline());
    EXPECT_FALSE(offline.hasToken());
    EXPECT_EQ(f.storedToken(), std::nullopt);
    EXPECT_EQ(f.storage.read(keptSessionKey), std::nullopt);
}

TEST(OfflineStart, RetriesDoubleTheirPauseUpToAMinuteAndNothingKeptShowsTheSignIn) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.reply("GET", "/session", 503, R"({"ok":false,"data":null,"msg":"维护中"})");
    ProviderFixture f(ui, stub.baseUrl());
    giveDeviceKey(f);
    // A token and a device key but no kept session: the start has no account to show and does not
    // count as offline, yet it holds on to the token and goes on asking.
    testing::storeNow(ui, f.credentials, tokenKey, "tok-offline");
    auto& auth = f.start();
    EXPECT_EQ(auth.current(), std::nullopt);
    EXPECT_FALSE(auth.offline());
    EXPECT_TRUE(auth.hasToken());
    ASSERT_EQ(stub.count("/session"), 1);
    // The pause doubles from 1 s to 32 s. The next doubling would give 64 s, which the limit cuts
    // to 60 s, and the second 60 s shows that it stays there.
    const std::chrono::seconds pauses[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
    // Starts at one for the request that start() itself made.
    int asked = 1;
    for (auto pause : pauses) {
        // Stops 1 ms short of the pause: for 4 s, 3999 ms pass without a new request, and the last
        // millisecond sets it off.
        ui.advance(pause - 1ms);
        testing::pumpFor(ui, 50ms);
        EXPECT_EQ(stub.count("/session"), asked) << "before " << pause.count() << " s";
        ui.advance(1ms);
        ASSERT_TRUE(pumpUntil(ui, [&] { return stub.count("/session") == asked + 1; })) << pause.count();
        ++asked;
        // The answer starts the next pause.
        testing::pumpFor(ui, 50ms);
    }
    // Signing in ends the retries.
    stub.reply("POST", "/login", 200,
               R"({"ok":true,"data":{"token":"tok-new","user":{"id":"u1","username":"u1"}},"msg":""})");
    stub.reply("GET", "/teams", 200, R"({"ok":true,"data":[],"msg":""})");
    ASSERT_TRUE(f.await([&](auto done) { auth.login("u1", "pw", done); }).ok);
    const int afterSignIn = stub.count("/session");
    ui.advance(120s);
    testing::pumpFor(ui, 100ms);
    EXPECT_LE(stub.count("/session"), afterSignIn + 1) << "at most the sign-in's own restore";
}

}  // namespace
}  // namespace qelvo::auth
