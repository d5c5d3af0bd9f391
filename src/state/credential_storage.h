#pragma once
// Protected per-user storage of named secrets (the device key, the session
// token). Calls never block: each answer comes later through a callback.

#include <functional>
#include <string>

namespace qelvo::state {

// What a lookup found. `Unavailable` (no service, locked keyring, timeout,
// any error) says nothing about whether a value exists: a caller must never
// treat it as `Absent`, e.g. by making and storing a new secret.
struct CredentialLookup {
    enum class Kind { Found, Absent, Unavailable };
    Kind kind = Kind::Unavailable;
    std::string value;   // the secret, when Found
    std::string reason;  // for diagnostics, when Unavailable; never the secret
};

// Outcome of a store or remove. Removing a secret that does not exist is ok.
struct CredentialWrite {
    bool ok = false;
    std::string reason;  // when not ok
};

class CredentialStorage {
public:
    using LookupDone = std::function<void(CredentialLookup)>;
    using WriteDone = std::function<void(CredentialWrite)>;

    virtual ~CredentialStorage() = default;

    // Any thread may call these. `done` is always called exactly once, on the
    // UI thread (through the dispatcher the implementation was given), never
    // inside the call itself. An implementation bounds every call by a
    // timeout and reports it as unavailable or not ok.
    virtual void lookup(const std::string& name, LookupDone done) = 0;
    virtual void store(const std::string& name, const std::string& secret, WriteDone done) = 0;
    virtual void remove(const std::string& name, WriteDone done) = 0;
};

}  // namespace qelvo::state
