/*
 * Runs the desktop's choice of server against a temporary data directory. Without a server
 * argument it starts one on loopback, with its database under XDG_DATA_HOME; with --server it
 * passes the given address on and starts nothing. Both tests set XDG_DATA_HOME before the first
 * desktop call, because the database path follows from it. The first test carries the generated
 * password out of an inner block and signs in with it again after a second start on the same file.
 */
#include "embedded_server.h"
#include "support.h"

#include <sys/stat.h>

#include <regex>

namespace qelvo::auth {
namespace {

using testing::ProviderFixture;

TEST(EmbeddedServer, StartsOnLoopbackAndHandsOverTheFirstPasswordOnce) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    testing::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    EXPECT_EQ(desktop::embeddedDatabasePath(), dir.path / "qelvo" / "server.db");
    EXPECT_TRUE(desktop::choosesNewServer({"qelvo"}));

    std::string password;
    {
        // The desktop's stderr ends in the system journal: the password goes to the window only.
        ::testing::internal::CaptureStderr();
        auto choice = desktop::chooseServer({"qelvo"});
        const std::string logged = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(choice.embedded);
        ASSERT_FALSE(choice.initialAdminPassword.empty());
        EXPECT_EQ(logged.find(choice.initialAdminPassword), std::string::npos) << logged;
        EXPECT_EQ(logged.find("password"), std::string::npos) << logged;
        EXPECT_TRUE(std::regex_match(choice.baseUrl, std::regex(R"(http://127\.0\.0\.1:\d+/api)")))
            << choice.baseUrl;
        // Copied out because `choice`, and the embedded server with it, ends at the closing brace.
        // The start further down then opens the database file with the first server gone.
        password = choice.initialAdminPassword;
        ASSERT_GE(password.size(), 16u);

        ProviderFixture f(ui, choice.baseUrl);
        auto& auth = f.start();
        auto result = f.await([&](auto done) { auth.login("admin", password, done); });
        EXPECT_TRUE(result.ok) << result.msg;
    }
    struct stat info {};
    ASSERT_EQ(::stat((dir.path / "qelvo" / "server.db").c_str(), &info), 0);
    // The mask keeps the permission bits: 0600 lets the owner alone read and write the file, and
    // 0700 closes its directory to others as well.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path / "qelvo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The next start keeps the account and has no password to show.
    EXPECT_FALSE(desktop::choosesNewServer({"qelvo"}));
    auto again = desktop::startEmbeddedServer(desktop::embeddedDatabasePath());
    EXPECT_EQ(again.initialAdminPassword, "");
    ProviderFixture f(ui, again.baseUrl);
    auto& auth = f.start();
    EXPECT_TRUE(f.await([&](auto done) { auth.login("admin", password, done); }).ok);
}

TEST(EmbeddedServer, AConfiguredServerStartsNothing) {
    testing::TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    EXPECT_FALSE(desktop::choosesNewServer({"qelvo", "--server", "https://qelvo.example.org/api"}));
    auto choice = desktop::chooseServer({"qelvo", "--server", "https://qelvo.example.org/api"});
    EXPECT_EQ(choice.baseUrl, "https://qelvo.example.org/api");
    EXPECT_EQ(choice.embedded, nullptr);
    EXPECT_EQ(choice.initialAdminPassword, "");
}

}  // namespace
}  // namespace qelvo::auth
