#pragma once
// What the window's start-up builds and a reload builds again: the work
// state with its encrypted storage on this machine, and the session with the
// collaboration server.

#include "auth/api_client.h"
#include "auth/auth_provider.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"
#include "state/persistence.h"
#include "state/secret_service_storage.h"
#include "state/sqlite_storage.h"
#include "state/store.h"
#include "sync/sync_engine.h"

#include <string>

namespace qelvo::desktop {

// Members are destroyed in reverse order: the sync engine and the session go
// first, the persistence writer before the store and both storages.
struct WorkSession {
    // `notice` shows what the sync engine tells the user.
    WorkSession(platform::Dispatcher& dispatcher, const std::string& serverUrl,
                std::function<void(sync::SyncNotice)> notice);

    state::SqliteKeyValueStorage storage;
    state::SecretServiceCredentialStorage credentials;
    state::Store store;
    state::Persistence persistence;
    auth::ApiClient api;
    auth::AuthProvider auth;
    // Follows the active team of the signed-in account.
    sync::SyncEngine sync;
    platform::Subscription followSession, followState;
};

// The line the window shows while work cannot be saved; empty while it can.
std::string persistenceNotice(const state::PersistenceStatus& status);

}  // namespace qelvo::desktop
