/*
 * Writes downloaded bytes into a new file in the user's download folder and reports where they
 * went. The disk work runs on the caller's thread before save returns; only the answer travels
 * through the dispatcher, so done runs as a posted task and gets nullopt when saving failed.
 */
#include "download_folder.h"

#include "platform/download_name.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace qelvo::desktop {

namespace {

constexpr int maxNumbered = 10000;

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as failure too, so the loop cannot spin.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates the first free numbered name; O_EXCL makes taking a name and
// checking it one step, so no existing file is ever overwritten.
std::optional<std::string> saveNew(const std::string& folder, const std::string& name,
                                   const std::string& bytes) {
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) return std::nullopt;
    for (int n = 0; n < maxNumbered; ++n) {
        gchar* path = g_build_filename(folder.c_str(), platform::numberedFileName(name, n).c_str(), nullptr);
        std::string target(path);
        g_free(path);
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name moves on to the next number.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        bool ok = writeAll(fd, bytes);
        // close stands first so that the descriptor is released even after a failed write; its own
        // error counts as failure too.
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            // Removes the partly written file, which this call created itself.
            g_unlink(target.c_str());
            return std::nullopt;
        }
        return target;
    }
    return std::nullopt;
}

}  // namespace

std::string DownloadFolder::path() {
    // GLib owns this string, so it is copied but not freed, unlike the fallback.
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
    gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
    std::string out(fallback);
    g_free(fallback);
    return out;
}

void DownloadFolder::save(std::string fileName, std::string bytes,
                          std::function<void(std::optional<std::string>)> done) {
    auto saved = saveNew(path(), platform::safeFileName(fileName), bytes);
    dispatcher_.post([done = std::move(done), saved = std::move(saved)]() mutable {
        if (done) done(std::move(saved));
    });
}

}  // namespace qelvo::desktop
