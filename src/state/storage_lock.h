#pragma once
// The lock a running program holds on its storage while it runs. A backup
// import made under it would be overwritten, silently, by the program's next
// save, so the import refuses while the lock is held elsewhere.

#include <filesystem>

namespace qelvo::state {

class StorageLock {
public:
    // Tries to take the lock that belongs to the storage file `storageFile`
    // (a file beside it); never waits.
    explicit StorageLock(const std::filesystem::path& storageFile);
    ~StorageLock();
    StorageLock(const StorageLock&) = delete;
    StorageLock& operator=(const StorageLock&) = delete;

    // False when another process holds the lock (or it could not be made).
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace qelvo::state
