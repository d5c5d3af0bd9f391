#pragma once
// The services that live as long as the window: the work state with its
// encrypted storage on this machine, and the session with the collaboration
// server (an embedded one on 127.0.0.1 when none is configured).

#include "auth/api_client.h"
#include "auth/auth_provider.h"
#include "auth/embedded_server.h"
#include "platform/dispatcher.h"
#include "state/persistence.h"
#include "state/secret_service_storage.h"
#include "state/sqlite_storage.h"
#include "state/storage_lock.h"
#include "state/store.h"

#include <string>
#include <vector>

namespace qelvo::desktop {

// Members are destroyed in reverse order: the session and the server go
// first, the persistence writer before the store and both storages.
struct WorkSession {
    WorkSession(platform::Dispatcher& dispatcher, const std::vector<std::string>& args);

    state::SqliteKeyValueStorage storage;
    // Held while the window is open; not held when another window has it.
    state::StorageLock lock;
    state::SecretServiceCredentialStorage credentials;
    state::Store store;
    state::Persistence persistence;
    // Why the embedded server could not start; empty when it runs or a
    // server is configured. Declared before `server`, which fills it.
    std::string serverProblem;
    auth::ServerChoice server;
    auth::ApiClient api;
    auth::AuthProvider auth;
};

// The line the window shows while work cannot be saved; empty while it can.
std::string persistenceNotice(const state::PersistenceStatus& status);

}  // namespace qelvo::desktop
