/*
 * Gives the caller a new SQLite-backed store on each call, at the default path.
 */
#include "machine_storage.h"

#include "state/sqlite_storage.h"

namespace qelvo::views {

std::shared_ptr<platform::KeyValueStorage> machineStorage() {
    return std::make_shared<state::SqliteKeyValueStorage>(state::defaultStoragePath());
}

}  // namespace qelvo::views
