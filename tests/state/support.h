/*
 * Gives the persistence tests a way to read the device key off the UI thread, and two in-memory
 * storages that fail on demand. The credential storage posts its answers to a dispatcher, so a
 * test must keep that dispatcher running to receive them, while the key-value storage answers
 * directly on the calling thread. Both guard their data with a mutex, because the test thread may
 * inspect or switch them while a worker uses them.
 */
#pragma once
// Shared pieces of the persistence tests: pumping the test dispatcher while
// worker threads run, temporary folders, credential storages for tests.

#include "../common/support.h"
#include "platform/key_value_storage.h"
#include "records/ids.h"
#include "state/credential_storage.h"
#include "state/device_key.h"
#include "virtual_time_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace qelvo::state::testing {

using namespace ::qelvo::testing;

// The device key as the writer thread gets it, from a test's UI thread.
inline DeviceKeyAccess readDeviceKey(platform::VirtualTimeDispatcher& ui, CredentialStorage& credentials) {
    DeviceKeyAccess key;
    std::atomic<bool> done{false};
    // The thread writes to locals by reference, so it must be joined before they go out of scope.
    // done is set after key, and key is returned only after the join.
    std::thread reader([&] {
        key = getDeviceKey(credentials, {});
        done = true;
    });
    // Answers posted to this dispatcher run only while it is pumped; joining straight away could
    // leave the reader waiting for one that never comes.
    pumpUntil(ui, [&] { return done.load(); });
    reader.join();
    return key;
}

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
    // Fills the storage even while it is switched off, and does not add to the count of stores.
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
        // The answer is fixed now and delivered later, outside the lock, so done may call back
        // into this object, and a later setAvailable does not alter it.
        ui_.post([done = std::move(done), r] { done(r); });
    }
    void store(const std::string& name, const std::string& secret, WriteDone done) override {
        std::lock_guard lock(mutex_);
        // Counted before availability is checked, so refused attempts show up in stores() too.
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

// An in-memory key-value storage whose reads and writes fail on demand.
class FlakyStorage final : public platform::KeyValueStorage {
public:
    void failReads(bool fail) {
        std::lock_guard lock(mutex_);
        failReads_ = fail;
    }
    // Makes remove fail as well as write.
    void failWrites(bool fail) {
        std::lock_guard lock(mutex_);
        failWrites_ = fail;
    }
    std::map<std::string, std::string> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }
    void put(const std::string& key, const std::string& value) {
        std::lock_guard lock(mutex_);
        values_[key] = value;
    }
    int writes() {
        std::lock_guard lock(mutex_);
        return writes_;
    }

    platform::StoredValue lookup(const std::string& key) override {
        std::lock_guard lock(mutex_);
        // Checked before the key is looked up, so a failed read is reported as Failed even for a
        // missing key, never as Absent.
        if (failReads_) return {platform::StoredValue::Kind::Failed, {}, "switched off"};
        auto it = values_.find(key);
        if (it == values_.end()) return {platform::StoredValue::Kind::Absent, {}, {}};
        return {platform::StoredValue::Kind::Found, it->second, {}};
    }
    bool write(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex_);
        // Failed attempts count too; removals do not.
        ++writes_;
        if (failWrites_) return false;
        values_[key] = value;
        return true;
    }
    bool remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        if (failWrites_) return false;
        values_.erase(key);
        return true;
    }

private:
    std::mutex mutex_;
    bool failReads_ = false;
    bool failWrites_ = false;
    int writes_ = 0;
    std::map<std::string, std::string> values_;
};

}  // namespace qelvo::state::testing
