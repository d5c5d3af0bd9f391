#pragma once
// What the window's start-up builds and a reload builds again: the work
// state with its encrypted storage on this machine, and the session with the
// collaboration server.

#include "auth/api_client.h"
#include "auth/auth_provider.h"
#include "platform/dispatcher.h"
#include "state/persistence.h"
#include "state/secret_service_storage.h"
#include "state/sqlite_storage.h"
#include "state/store.h"
#include "sync/sync_status.h"

#include <string>

namespace qelvo::desktop {

// Members are destroyed in reverse order: the session goes first, the
// persistence writer before the store and both storages. Whatever sets the
// sync status is declared after the board, so that it goes first.
struct WorkSession {
    WorkSession(platform::Dispatcher& dispatcher, const std::string& serverUrl);

    state::SqliteKeyValueStorage storage;
    state::SecretServiceCredentialStorage credentials;
    state::Store store;
    state::Persistence persistence;
    auth::ApiClient api;
    auth::AuthProvider auth;
    // What the sidebar's footer says about the shared work; the sync engine sets it.
    sync::SyncStatusBoard syncStatus;
};

// The line the window shows while work cannot be saved; empty while it can.
std::string persistenceNotice(const state::PersistenceStatus& status);

}  // namespace qelvo::desktop
