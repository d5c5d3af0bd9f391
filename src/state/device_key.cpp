/*
 * Reads the device key from the credential storage, or makes and stores one when there is none.
 * Each request passes a callback that fills a shared Answer, and the calling thread blocks on that
 * Answer until it is filled or a stop is requested.
 */
#include "device_key.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace qelvo::state {

namespace {

// One answer from the credential storage, handed from the UI thread to the
// thread waiting for it. Shared, so a late answer after a stop is harmless.
template <class T>
struct Answer {
    std::mutex mutex;
    // The _any variant is needed for the wait that takes a stop token.
    std::condition_variable_any ready;
    std::optional<T> value;

    void set(T v) {
        {
            std::lock_guard lock(mutex);
            value = std::move(v);
        }
        ready.notify_all();
    }

    std::optional<T> wait(std::stop_token stop) {
        std::unique_lock lock(mutex);
        // The predicate covers an answer that came before the wait began. If a stop and an answer
        // are both there, the answer wins; a stop alone leaves the value empty.
        ready.wait(lock, stop, [&] { return value.has_value(); });
        return std::move(value);
    }
};

DeviceKeyAccess fail(DeviceKeyAccess::Kind kind, std::string detail) { return {kind, {}, std::move(detail)}; }

}  // namespace

DeviceKeyAccess getDeviceKey(CredentialStorage& credentials, std::stop_token stop) {
    using Kind = DeviceKeyAccess::Kind;
    auto found = std::make_shared<Answer<CredentialLookup>>();
    credentials.lookup(deviceKeyName, [found](CredentialLookup r) { found->set(std::move(r)); });
    std::optional<CredentialLookup> lookup = found->wait(stop);
    if (!lookup) return fail(Kind::Stopped, {});

    switch (lookup->kind) {
        // Must not go on to make a key: storing a new one could replace the key that the existing
        // state is sealed with.
        case CredentialLookup::Kind::Unavailable:
            return fail(Kind::Unavailable, lookup->reason);
        case CredentialLookup::Kind::Found: {
            auto key = parseDeviceKey(lookup->value);
            // Wiped before the check, so the text is cleared for a malformed key too.
            wipeText(lookup->value);
            if (!key) return fail(Kind::Invalid, "the stored device key is not 64 hexadecimal digits");
            DeviceKeyAccess ready{Kind::Ready, *key, {}};
            wipeKey(*key);
            return ready;
        }
        case CredentialLookup::Kind::Absent:
            break;
    }

    auto key = makeDeviceKey();
    if (!key) return fail(Kind::Unavailable, "no random bytes for a new device key");
    std::string text = deviceKeyText(*key);
    auto stored = std::make_shared<Answer<CredentialWrite>>();
    credentials.store(deviceKeyName, text, [stored](CredentialWrite r) { stored->set(std::move(r)); });
    wipeText(text);
    std::optional<CredentialWrite> write = stored->wait(stop);
    if (!write || !write->ok) {
        // A key that is not stored would seal a state nobody can open again.
        wipeKey(*key);
        // A stop does not withdraw the store request, so the key may still be saved and found by a
        // later call.
        return fail(write ? Kind::Unavailable : Kind::Stopped, write ? write->reason : "");
    }
    DeviceKeyAccess ready{Kind::Ready, *key, {}};
    wipeKey(*key);
    return ready;
}

}  // namespace qelvo::state
