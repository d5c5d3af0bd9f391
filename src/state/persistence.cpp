#include "persistence.h"

#include "device_key.h"
#include "kept_state.h"
#include "platform/observers.h"
#include "sealed_state.h"
#include "seed.h"
#include "store.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace qelvo::state {

namespace {
using SteadyClock = std::chrono::steady_clock;
}

struct Persistence::Core {
    platform::KeyValueStorage& storage;
    CredentialStorage& credentials;
    platform::Dispatcher& dispatcher;
    Options options;
    std::weak_ptr<Core> self;

    // Shared between the UI thread and the writer, under `mutex`.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::optional<AppState> pending;  // the newest snapshot not yet written
    bool loadRequested = false;
    bool loaded = false;
    SteadyClock::time_point retryAt{};

    // UI thread only.
    Store* store = nullptr;
    PersistenceStatus status;
    platform::ObserverList<PersistenceStatus> observers;

    // Writer thread only.
    PersistenceStatus reported;
    int readFailures = 0;  // in a row
    SealBuffers buffers;
    // The key of the last save, kept for the final write on stop: asking the
    // credential storage then would wait for the UI thread, which is joining
    // this one. Wiped when the writer ends.
    std::optional<DeviceKey> lastKey;

    std::jthread writer;

    Core(platform::KeyValueStorage& s, CredentialStorage& c, platform::Dispatcher& d, Options o)
        : storage(s), credentials(c), dispatcher(d), options(std::move(o)) {}

    // Runs `task` on the UI thread while this core still exists.
    template <class Task>
    void onUiThread(Task task) {
        dispatcher.post([weak = self, task = std::move(task)]() mutable {
            if (auto core = weak.lock()) task(*core);
        });
    }

    void report(PersistenceStatus next) {
        if (next == reported) return;
        reported = next;
        onUiThread([next = std::move(next)](Core& core) {
            core.status = next;
            core.observers.notify(core.status);
        });
    }

    void reportKeyProblem(const DeviceKeyAccess& access) {
        report({access.kind == DeviceKeyAccess::Kind::Invalid ? PersistenceStatus::Kind::KeyInvalid
                                                              : PersistenceStatus::Kind::KeyUnavailable,
                access.detail});
    }

    void handOver(const AppState& snapshot) {
        {
            std::lock_guard lock(mutex);
            pending = snapshot;
        }
        wake.notify_one();
    }

    enum class Outcome { Done, Failed, Stopped };

    Outcome load(std::stop_token stop) {
        std::optional<AppState> loadedState;
        platform::StoredValue stored = storage.lookup(stateKey);
        if (stored.kind == platform::StoredValue::Kind::Failed) {
            if (++readFailures >= options.readFailuresReported)
                report({PersistenceStatus::Kind::ReadFailed, stored.detail});
            return Outcome::Failed;
        }
        readFailures = 0;
        if (stored.kind == platform::StoredValue::Kind::Found) {
            DeviceKeyAccess key = getDeviceKey(credentials, stop);
            if (key.kind == DeviceKeyAccess::Kind::Stopped) return Outcome::Stopped;
            if (key.kind != DeviceKeyAccess::Kind::Ready) {
                // Without the key the stored state can be neither read nor
                // safely overwritten: stay unloaded, so nothing is saved.
                reportKeyProblem(key);
                return Outcome::Failed;
            }
            std::optional<Json> json = openState(stored.value, key.key);
            wipeKey(key.key);
            if (json) {
                loadedState = appStateFromJson(*json, buildSeed(options.clock()));
            } else if (!keepStateAside(storage, stored.value, options.clock())) {
                report({PersistenceStatus::Kind::WriteFailed,
                        "the unreadable stored state could not be kept aside"});
                return Outcome::Failed;
            }
        }
        {
            std::lock_guard lock(mutex);
            loaded = true;
        }
        onUiThread([loadedState = std::move(loadedState)](Core& core) mutable {
            if (core.store) core.store->finishLoad(std::move(loadedState));
        });
        return Outcome::Done;
    }

    Outcome write(const AppState& snapshot, std::stop_token stop) {
        DeviceKeyAccess key = getDeviceKey(credentials, stop);
        if (key.kind == DeviceKeyAccess::Kind::Stopped) return Outcome::Stopped;
        // A key that can no longer be read is not used for the final write either.
        if (lastKey) wipeKey(*lastKey);
        lastKey.reset();
        if (key.kind != DeviceKeyAccess::Kind::Ready) {
            reportKeyProblem(key);
            return Outcome::Failed;
        }
        lastKey = key.key;
        wipeKey(key.key);
        return seal(snapshot, *lastKey);
    }

    Outcome seal(const AppState& snapshot, const DeviceKey& key) {
        if (!sealState(snapshot, key, buffers)) {
            report({PersistenceStatus::Kind::WriteFailed, "the state could not be encrypted"});
            return Outcome::Failed;
        }
        if (!storage.write(stateKey, buffers.sealed)) {
            report({PersistenceStatus::Kind::WriteFailed, "the local storage refused the write"});
            return Outcome::Failed;
        }
        report({PersistenceStatus::Kind::Saved, {}});
        return Outcome::Done;
    }

    void run(std::stop_token stop) {
        std::unique_lock lock(mutex);
        serve(stop, lock);
        // Stopping: the newest snapshot must not be lost with the program.
        if (loaded && pending && lastKey) {
            AppState snapshot = std::move(*pending);
            pending.reset();
            lock.unlock();
            seal(snapshot, *lastKey);
        }
        if (lastKey) wipeKey(*lastKey);
    }

    void serve(std::stop_token stop, std::unique_lock<std::mutex>& lock) {
        for (;;) {
            auto hasWork = [&] { return (loadRequested && !loaded) || (loaded && pending); };
            wake.wait(lock, stop, hasWork);
            if (stop.stop_requested()) return;
            if (SteadyClock::now() < retryAt) {
                wake.wait_until(lock, stop, retryAt, [] { return false; });
                continue;
            }
            if (!loaded) {
                lock.unlock();
                Outcome outcome = load(stop);
                lock.lock();
                if (outcome == Outcome::Stopped) return;
                retryAt = outcome == Outcome::Failed ? SteadyClock::now() + options.retryDelay
                                                     : SteadyClock::time_point{};
                continue;
            }
            AppState snapshot = std::move(*pending);
            pending.reset();
            lock.unlock();
            Outcome outcome = write(snapshot, stop);
            // A written snapshot may hold the last references to lists the
            // UI has replaced since: free them here, not under the lock the
            // UI thread takes to hand over the next one.
            if (outcome == Outcome::Done) snapshot = {};
            lock.lock();
            if (outcome != Outcome::Done) {
                // Keep the snapshot for the next try unless a newer one came.
                if (!pending) pending = std::move(snapshot);
                if (outcome == Outcome::Stopped) return;
                retryAt = SteadyClock::now() + options.retryDelay;
            } else {
                retryAt = {};
            }
        }
    }
};

Persistence::Persistence(platform::KeyValueStorage& storage, CredentialStorage& credentials,
                         platform::Dispatcher& dispatcher, Options options)
    : core_(std::make_shared<Core>(storage, credentials, dispatcher, std::move(options))) {
    core_->self = core_;
    core_->writer = std::jthread([core = core_.get()](std::stop_token stop) { core->run(stop); });
}

Persistence::Persistence(platform::KeyValueStorage& storage, CredentialStorage& credentials,
                         platform::Dispatcher& dispatcher)
    : Persistence(storage, credentials, dispatcher, Options{}) {}

Persistence::~Persistence() {
    core_->writer.request_stop();
    core_->writer.join();
}

void Persistence::attach(Store& store) {
    core_->store = &store;
    store.setSaver([weak = std::weak_ptr(core_)](const AppState& snapshot) {
        if (auto core = weak.lock()) core->handOver(snapshot);
    });
    {
        std::lock_guard lock(core_->mutex);
        core_->loadRequested = true;
    }
    core_->wake.notify_one();
}

void Persistence::save(const AppState& snapshot) { core_->handOver(snapshot); }

const PersistenceStatus& Persistence::status() const { return core_->status; }

platform::Subscription Persistence::subscribe(std::function<void(const PersistenceStatus&)> observer) {
    return core_->observers.add(std::move(observer));
}

}  // namespace qelvo::state
