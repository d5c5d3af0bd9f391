#pragma once
// Key-value storage in one SQLite file (write-ahead log, one connection
// shared by this process's threads). A file that cannot be opened gives a
// storage whose reads find nothing and whose writes fail; nothing throws.

#include "key_value_storage.h"

#include <filesystem>
#include <mutex>

struct sqlite3;

namespace qelvo::state {

// $XDG_DATA_HOME/qelvo/storage.sqlite3, or under ~/.local/share when unset.
std::filesystem::path defaultStoragePath();

// Creates `dir` and its parents, readable by the user alone, when missing.
void makePrivateFolder(const std::filesystem::path& dir);

class SqliteKeyValueStorage final : public KeyValueStorage {
public:
    // Creates the file and its folder (readable by the user alone) if needed.
    explicit SqliteKeyValueStorage(const std::filesystem::path& file);
    ~SqliteKeyValueStorage() override;
    SqliteKeyValueStorage(const SqliteKeyValueStorage&) = delete;
    SqliteKeyValueStorage& operator=(const SqliteKeyValueStorage&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;

private:
    bool run(const char* sql, const std::string& key, const std::string* value);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace qelvo::state
