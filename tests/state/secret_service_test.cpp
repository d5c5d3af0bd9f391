/*
 * Checks the Secret Service credential store through its callback interface, first against the
 * session's own service and then against two failures. Answers are delivered through a
 * virtual-time dispatcher, so a test sees none until it pumps that dispatcher; a small wrapper
 * does the pumping and makes each request look like a plain call. The failures need a different
 * session bus, which is chosen by environment variables, so they run in a child process that the
 * parent starts by test name. Both failures share one child test, which either finds no bus or
 * first plays the silent service itself.
 */
#include "state/secret_service_storage.h"

#include "child_process.h"
#include "support.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>

namespace qelvo::state {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;
using Kind = CredentialLookup::Kind;

// Turns callback requests into calls that return: each method starts the request, pumps ui until
// the callback has filled a local optional, then hands the result back. It holds only references,
// so the dispatcher and the storage must outlive it.
struct Calls {
    platform::VirtualTimeDispatcher& ui;
    CredentialStorage& storage;

    CredentialLookup lookup(const std::string& name) {
        std::optional<CredentialLookup> r;
        storage.lookup(name, [&](CredentialLookup x) { r = std::move(x); });
        EXPECT_TRUE(pumpUntil(ui, [&] { return r.has_value(); }));
        // If the pump gives up, the EXPECT above has recorded the failure and a default result is
        // returned, so the empty optional is never dereferenced.
        return r.value_or(CredentialLookup{});
    }
    CredentialWrite store(const std::string& name, const std::string& secret) {
        std::optional<CredentialWrite> r;
        storage.store(name, secret, [&](CredentialWrite x) { r = std::move(x); });
        EXPECT_TRUE(pumpUntil(ui, [&] { return r.has_value(); }));
        return r.value_or(CredentialWrite{});
    }
    CredentialWrite remove(const std::string& name) {
        std::optional<CredentialWrite> r;
        storage.remove(name, [&](CredentialWrite x) { r = std::move(x); });
        EXPECT_TRUE(pumpUntil(ui, [&] { return r.has_value(); }));
        return r.value_or(CredentialWrite{});
    }
};

TEST(SecretService, StoresLooksUpReplacesAndRemovesOneSecretPerName) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    SecretServiceCredentialStorage storage(ui);
    Calls calls{ui, storage};
    // Entries in the service outlast the process, so a fixed name could meet a leftover of an
    // earlier run and break the first Absent check. The other name begins with this one, which
    // would expose a match on a prefix instead of the whole name.
    const std::string name = newId("qelvo.test");
    const std::string other = name + ".other";

    EXPECT_EQ(calls.lookup(name).kind, Kind::Absent);
    EXPECT_TRUE(calls.store(name, "first").ok);
    // A value outside ASCII shows that UTF-8 bytes come back unchanged.
    EXPECT_TRUE(calls.store(other, "不同").ok);
    EXPECT_TRUE(calls.store(name, "second").ok);
    CredentialLookup found = calls.lookup(name);
    EXPECT_EQ(found.kind, Kind::Found);
    EXPECT_EQ(found.value, "second");
    EXPECT_EQ(calls.lookup(other).value, "不同");
    EXPECT_TRUE(calls.remove(name).ok);
    EXPECT_EQ(calls.lookup(name).kind, Kind::Absent);
    EXPECT_TRUE(calls.remove(name).ok);  // nothing left to remove
    EXPECT_TRUE(calls.remove(other).ok);
}

TEST(SecretService, AnswersArriveOnTheUiThreadOnly) {
    QELVO_NEED_SECRET_SERVICE();
    platform::VirtualTimeDispatcher ui;
    SecretServiceCredentialStorage storage(ui);
    bool answered = false;
    storage.lookup(newId("qelvo.test"), [&](CredentialLookup) { answered = true; });
    // A real sleep without pumping gives the service time to reply. A storage that called back
    // from its own thread would set the flag during it.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(answered);  // nothing runs until the UI thread takes it
    EXPECT_TRUE(pumpUntil(ui, [&] { return answered; }));
}

// Run in a child whose session bus is given by the parent: either no bus at
// all, or a bus where something owns the Secret Service name and never
// answers (what a keyring prompt nobody sees looks like).
TEST(SecretServiceChild, DISABLED_UnreachableServiceIsUnavailable) {
    // The DISABLED_ prefix keeps this test out of ordinary runs, where the environment it depends
    // on would not be set up.
    testing::markChildRan();
    // Set only by the silent-provider test. Without it the block is skipped and the same
    // expectations cover the case of no bus at all.
    if (const char* silent = std::getenv("QELVO_TEST_SILENT_PROVIDER")) {
        GError* error = nullptr;
        // A private connection, not the process-wide one g_bus_get would share. The message-bus
        // flag makes GDBus say Hello to the daemon, which has to happen before a name can be
        // requested.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            silent,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_TRUE(bus) << (error ? error->message : "");
        // The name must be owned before the storage below makes its first call; with no owner the
        // daemon could answer with an error, and the wait for a silent service would not be
        // tested.
        GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.secrets", 0u),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        ASSERT_TRUE(owned) << (error ? error->message : "");
        g_variant_unref(owned);
        // Without the filter GDBus would answer calls to unknown objects with an error, which is
        // still an answer. A filter owns the message it is given, so dropping one means releasing
        // it and returning null; replies and signals pass through.
        g_dbus_connection_add_filter(
            bus,
            [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
                if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    g_object_unref(message);  // swallowed: the caller never hears back
                    return nullptr;
                }
                return message;
            },
            nullptr, nullptr);
    }
    platform::VirtualTimeDispatcher ui;
    // Taken before the storage is built and compared after its scope ends, so the limit covers
    // construction, three requests and destruction. Three waits of 400ms make about 1.2s, well
    // under 10s.
    auto started = std::chrono::steady_clock::now();
    {
        SecretServiceCredentialStorage storage(ui, 400ms);
        Calls calls{ui, storage};
        CredentialLookup r = calls.lookup("qelvo.devicekey.v1");
        EXPECT_EQ(r.kind, Kind::Unavailable);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_FALSE(calls.store("qelvo.devicekey.v1", "x").ok);
        EXPECT_FALSE(calls.remove("qelvo.devicekey.v1").ok);
    }
    // Closing does not wait for the silent service either.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(SecretService, NoBusIsUnavailable) {
    EXPECT_EQ(testing::runChildTest(
                  "SecretServiceChild.DISABLED_UnreachableServiceIsUnavailable",
                  {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}, {"DISPLAY", std::nullopt}}),
              0);
}

// Uses a bus of its own, because the child claims the Secret Service name and on the session bus a
// real keyring may already own it.
TEST(SecretService, AProviderThatNeverAnswersIsUnavailable) {
    testing::TempDir dir;
    std::string address = "unix:path=" + (dir.path / "bus").string();
    std::string config = (dir.path / "bus.conf").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it. The own rule in the policy is what lets the child take the
    // service name.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
           "<busconfig><type>session</type><listen>"
        << address
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>";
    // With --nofork the daemon keeps this process id, so the later kill reaches it. _exit runs
    // only if exec fails, and it leaves without running the exit handlers copied from the test
    // program.
    pid_t daemon = fork();
    if (daemon == 0) {
        execlp("dbus-daemon", "dbus-daemon", "--nofork", ("--config-file=" + config).c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The socket file appears once the daemon listens; the wait is at most 100 times 20ms, about
    // 2s.
    for (int i = 0; i < 100 && !std::filesystem::exists(dir.path / "bus"); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(std::filesystem::exists(dir.path / "bus")) << "dbus-daemon did not start";
    EXPECT_EQ(testing::runChildTest("SecretServiceChild.DISABLED_UnreachableServiceIsUnavailable",
                                    {{"DBUS_SESSION_BUS_ADDRESS", address},
                                     {"QELVO_TEST_SILENT_PROVIDER", address},
                                     {"DISPLAY", std::nullopt}}),
              0);
    // The daemon is ended and waited for before the temporary folder holding its socket goes away.
    kill(daemon, SIGTERM);
    testing::waitChild(daemon);
}

}  // namespace
}  // namespace qelvo::state
