#pragma once
// Test pieces shared by the subsystems that run work on worker threads and
// use the real Secret Service: pumping the test dispatcher, temporary
// folders, and keyring names kept apart per test.

#include "records/ids.h"
#include "services.h"
#include "state/credential_storage.h"
#include "virtual_time_dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace qelvo::testing {

// Runs the UI thread's posted tasks until `done` holds or `limit` passes.
template <class Done>
bool pumpUntil(platform::VirtualTimeDispatcher& ui, Done done,
               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (ui.runPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void pumpFor(platform::VirtualTimeDispatcher& ui, std::chrono::milliseconds time) {
    auto deadline = std::chrono::steady_clock::now() + time;
    pumpUntil(
        ui, [&] { return std::chrono::steady_clock::now() >= deadline; }, time * 2);
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() / state::newId("qelvo-test");
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline bool haveSecretService() { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

#define QELVO_NEED_SECRET_SERVICE() \
    QELVO_NEED_SERVICE(::qelvo::testing::haveSecretService(), "the Secret Service")

// The real storage with every name put under a prefix of its own, so tests
// running side by side in one keyring never see each other's secrets.
class PrefixedCredentials final : public state::CredentialStorage {
public:
    PrefixedCredentials(state::CredentialStorage& inner, std::string prefix)
        : inner_(inner), prefix_(std::move(prefix)) {}
    void lookup(const std::string& name, LookupDone done) override {
        inner_.lookup(prefix_ + name, std::move(done));
    }
    void store(const std::string& name, const std::string& secret, WriteDone done) override {
        inner_.store(prefix_ + name, secret, std::move(done));
    }
    void remove(const std::string& name, WriteDone done) override {
        inner_.remove(prefix_ + name, std::move(done));
    }

private:
    state::CredentialStorage& inner_;
    std::string prefix_;
};

}  // namespace qelvo::testing
