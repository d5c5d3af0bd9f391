#pragma once
// The per-device key that seals the stored state, kept in the credential
// storage as 64 lower-case hexadecimal characters. It is read afresh for
// every seal and open; the writer keeps the last one read for its final save.

#include "cipher.h"
#include "credential_storage.h"

#include <stop_token>
#include <string>

namespace qelvo::state {

inline constexpr const char* deviceKeyName = "qelvo.devicekey.v1";

struct DeviceKeyAccess {
    enum class Kind {
        Ready,        // `key` holds the key
        Unavailable,  // the storage could not be read or written: nothing was made or replaced
        Invalid,      // a stored value that is not a key: left as it is
        Stopped,      // `stop` was requested while waiting
    };
    Kind kind = Kind::Unavailable;
    DeviceKey key{};
    std::string detail;
};

// Reads the key; when the storage holds none, makes one from the
// cryptographic generator and stores it, and uses it only once stored.
// Waits for the storage's answers, which arrive on the UI thread: never call
// it on the UI thread.
DeviceKeyAccess getDeviceKey(CredentialStorage& credentials, std::stop_token stop);

}  // namespace qelvo::state
