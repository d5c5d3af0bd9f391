#pragma once
// Credential storage in the desktop's Secret Service (gnome-keyring, KWallet)
// through libsecret: one item per secret name, under a schema of our own.
//
// libsecret's calls can block for long (a keyring prompt with nobody to
// answer it, a bus that never replies), so they run on a worker thread, each
// with a cancellable; a watchdog thread answers "unavailable" when a call has
// not finished by its deadline, even if libsecret ignores the cancellation.
// Blocking calls on our own thread keep GLib main contexts out of the design:
// the synchronous API runs a private context per call.

#include "credential_storage.h"
#include "platform/dispatcher.h"

#include <chrono>
#include <memory>

namespace qelvo::state {

class SecretServiceCredentialStorage final : public CredentialStorage {
public:
    SecretServiceCredentialStorage(platform::Dispatcher& dispatcher,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Answers every call still waiting with "unavailable".
    ~SecretServiceCredentialStorage() override;
    SecretServiceCredentialStorage(const SecretServiceCredentialStorage&) = delete;
    SecretServiceCredentialStorage& operator=(const SecretServiceCredentialStorage&) = delete;

    void lookup(const std::string& name, LookupDone done) override;
    void store(const std::string& name, const std::string& secret, WriteDone done) override;
    void remove(const std::string& name, WriteDone done) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace qelvo::state
