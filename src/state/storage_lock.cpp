#include "storage_lock.h"

#include "sqlite_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qelvo::state {

StorageLock::StorageLock(const std::filesystem::path& storageFile) {
    makePrivateFolder(storageFile.parent_path());
    std::filesystem::path file = storageFile;
    file += ".lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // flock belongs to the open file: it ends with the process, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

StorageLock::~StorageLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace qelvo::state
