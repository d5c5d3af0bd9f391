#pragma once
// Key-value storage in one SQLite file (write-ahead log, one connection
// shared by this process's threads). A file that cannot be opened gives a
// storage whose reads and writes fail until a later call opens it (another
// process may have held it, or the disk may come back); nothing throws.

#include "platform/key_value_storage.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

struct sqlite3;

namespace qelvo::state {

// $XDG_DATA_HOME/qelvo/storage.sqlite3, or under ~/.local/share when unset.
std::filesystem::path defaultStoragePath();

// Creates `dir` and its parents, readable by the user alone, when missing.
void makePrivateFolder(const std::filesystem::path& dir);

class SqliteKeyValueStorage final : public platform::KeyValueStorage {
public:
    // Creates the file and its folder (readable by the user alone) if needed.
    // A call waits up to `busyWait` for another connection's lock.
    explicit SqliteKeyValueStorage(const std::filesystem::path& file,
                                   std::chrono::milliseconds busyWait = std::chrono::seconds(5));
    ~SqliteKeyValueStorage() override;
    SqliteKeyValueStorage(const SqliteKeyValueStorage&) = delete;
    SqliteKeyValueStorage& operator=(const SqliteKeyValueStorage&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    platform::StoredValue lookup(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;

    // The keys that begin with `prefix`, in order; nothing when the read failed.
    std::optional<std::vector<std::string>> keysWithPrefix(const std::string& prefix);

private:
    // Under the mutex: opens the file when it is not open yet. Empty when
    // open, else why not.
    std::string open();
    bool run(const char* sql, const std::string& key, const std::string* value);

    std::filesystem::path file_;
    std::chrono::milliseconds busyWait_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace qelvo::state
