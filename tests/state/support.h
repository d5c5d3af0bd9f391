#pragma once
// Shared pieces of the persistence tests: pumping the test dispatcher while
// worker threads run, temporary folders, credential storages for tests.

#include "platform/virtual_time_dispatcher.h"
#include "state/credential_storage.h"
#include "state/device_key.h"
#include "state/ids.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace qelvo::state::testing {

// Runs the UI thread's posted tasks until `done` holds or `limit` passes.
template <class Done>
bool pumpUntil(platform::VirtualTimeDispatcher& ui, Done done,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (ui.runPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void pumpFor(platform::VirtualTimeDispatcher& ui, std::chrono::milliseconds time) {
    auto deadline = std::chrono::steady_clock::now() + time;
    pumpUntil(ui, [&] { return std::chrono::steady_clock::now() >= deadline; }, time * 2);
}

// The device key as the writer thread gets it, from a test's UI thread.
inline DeviceKeyAccess readDeviceKey(platform::VirtualTimeDispatcher& ui, CredentialStorage& credentials) {
    DeviceKeyAccess key;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        key = getDeviceKey(credentials, {});
        done = true;
    });
    pumpUntil(ui, [&] { return done.load(); });
    reader.join();
    return key;
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() / newId("qelvo-state-test");
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline bool haveSecretService() { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

#define QELVO_NEED_SECRET_SERVICE()                                                       \
    do {                                                                                  \
        if (!::qelvo::state::testing::haveSecretService())                                \
            GTEST_SKIP() << "needs the Secret Service: run under scripts/with-services.sh"; \
    } while (0)

// The real storage with every name put under a prefix of its own, so tests
// running side by side in one keyring never see each other's secrets.
class PrefixedCredentials final : public CredentialStorage {
public:
    PrefixedCredentials(CredentialStorage& inner, std::string prefix)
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
    CredentialStorage& inner_;
    std::string prefix_;
};

// An in-memory double that can be switched to "unavailable".
class FakeCredentials final : public CredentialStorage {
public:
    explicit FakeCredentials(platform::Dispatcher& ui) : ui_(ui) {}

    void setAvailable(bool available) {
        std::lock_guard lock(mutex_);
        available_ = available;
    }
    std::map<std::string, std::string> secrets() {
        std::lock_guard lock(mutex_);
        return secrets_;
    }
    void put(const std::string& name, const std::string& secret) {
        std::lock_guard lock(mutex_);
        secrets_[name] = secret;
    }
    int stores() {
        std::lock_guard lock(mutex_);
        return stores_;
    }

    void lookup(const std::string& name, LookupDone done) override {
        std::lock_guard lock(mutex_);
        CredentialLookup r{CredentialLookup::Kind::Unavailable, {}, "switched off"};
        if (available_) {
            auto it = secrets_.find(name);
            r = it == secrets_.end() ? CredentialLookup{CredentialLookup::Kind::Absent, {}, {}}
                                     : CredentialLookup{CredentialLookup::Kind::Found, it->second, {}};
        }
        ui_.post([done = std::move(done), r] { done(r); });
    }
    void store(const std::string& name, const std::string& secret, WriteDone done) override {
        std::lock_guard lock(mutex_);
        ++stores_;
        if (available_) secrets_[name] = secret;
        ui_.post([done = std::move(done), ok = available_] { done({ok, ok ? "" : "switched off"}); });
    }
    void remove(const std::string& name, WriteDone done) override {
        std::lock_guard lock(mutex_);
        if (available_) secrets_.erase(name);
        ui_.post([done = std::move(done), ok = available_] { done({ok, {}}); });
    }

private:
    platform::Dispatcher& ui_;
    std::mutex mutex_;
    bool available_ = true;
    int stores_ = 0;
    std::map<std::string, std::string> secrets_;
};

}  // namespace qelvo::state::testing
