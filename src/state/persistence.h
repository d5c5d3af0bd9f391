#pragma once
// Keeps the store's state across restarts: loads the sealed state once, then
// seals and writes every new snapshot on one writer thread.
//
// The UI thread only hands a snapshot over (the lists are shared, not
// copied) and never waits. Snapshots that arrive while one is being written
// replace each other: only the newest is written next, so the stored value
// always ends as the newest state.
//
// A stored state that cannot be read (the storage is busy or failing) is not
// taken for "nothing stored": the state stays unloaded, nothing is written
// over it, and the load is tried again. One that is read but does not open
// is kept aside under its own key before the seed replaces it.
//
// Work is saved only while the device key can be read. When the credential
// storage is unavailable or holds something that is not a key, nothing is
// written (an unreadable key must never be replaced, nor the stored state
// overwritten), the status says so, and the writer tries again later.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include "clock.h"
#include "credential_storage.h"
#include "platform/dispatcher.h"
#include "platform/key_value_storage.h"
#include "platform/subscription.h"
#include "records/records.h"

namespace qelvo::state {

class Store;

struct PersistenceStatus {
    enum class Kind {
        Loading,         // the stored state has not been read yet
        ReadFailed,      // the stored state has not been readable for a while: nothing is saved
        Saved,           // every change so far is stored (or about to be)
        KeyUnavailable,  // the credential storage cannot be read: nothing is saved
        KeyInvalid,      // the stored device key is damaged: nothing is saved
        WriteFailed,     // the key-value storage refused the last write
    };
    Kind kind = Kind::Loading;
    std::string detail;  // for diagnostics; never a secret

    bool savesWork() const { return kind == Kind::Loading || kind == Kind::Saved; }
    bool operator==(const PersistenceStatus&) const = default;
};

class Persistence {
public:
    struct Options {
        // How long to wait before trying again after a failed load or save.
        std::chrono::milliseconds retryDelay = std::chrono::seconds(3);
        // Failed reads in a row before the status says so: one busy moment
        // of the storage is not worth telling the user about.
        int readFailuresReported = 2;
        Clock clock = nowMillis;  // for the seed built when loading
    };

    // The storages and the dispatcher must outlive this object.
    Persistence(platform::KeyValueStorage& storage, CredentialStorage& credentials,
                platform::Dispatcher& dispatcher, Options options);
    Persistence(platform::KeyValueStorage& storage, CredentialStorage& credentials,
                platform::Dispatcher& dispatcher);
    // Stops the writer; a save in progress is finished, then the newest
    // snapshot handed over is written with the device key of the last save
    // (none is written when no save has succeeded, as the key was never read).
    ~Persistence();
    Persistence(const Persistence&) = delete;
    Persistence& operator=(const Persistence&) = delete;

    // Starts loading for `store` (UI thread, once). The store receives the
    // loaded state on the UI thread and from then on hands every change here.
    void attach(Store& store);

    // Hands a snapshot to the writer. Any thread; never blocks on a save.
    void save(const AppState& snapshot);

    // UI thread. Observers are told of every change of the status while the handle lives.
    const PersistenceStatus& status() const;
    [[nodiscard]] platform::Subscription subscribe(std::function<void(const PersistenceStatus&)> observer);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace qelvo::state
