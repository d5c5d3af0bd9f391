#include "embedded_server.h"

#include "auth/server_url.h"
#include "contract/contract.h"
#include "state/sqlite_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace qelvo::desktop {

namespace fs = std::filesystem;

std::filesystem::path embeddedDatabasePath() {
    return state::defaultStoragePath().parent_path() / "server.db";
}

ServerChoice startEmbeddedServer(const fs::path& database) {
    // Password hashes and session digests live here: the folder and the file
    // are the user's alone (SQLite gives its journal files the file's mode).
    std::error_code ec;
    const auto folder = database.parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    const int fd = ::open(database.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + database.string());
    ::close(fd);

    server::ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.sqlitePath = database.string();
    config.threads = 8;  // one user; the client keeps at most four connections
    ServerChoice choice;
    choice.embedded = server::startServer(config);
    choice.baseUrl = "http://127.0.0.1:" + std::to_string(choice.embedded->port()) + contract::apiRoot;
    choice.initialAdminPassword = choice.embedded->generatedAdminPassword();
    return choice;
}

ServerChoice chooseServer(const std::vector<std::string>& args) {
    if (auto url = auth::serverUrlSetting(args, auth::processEnvironment)) return {*url, {}, nullptr};
    return startEmbeddedServer(embeddedDatabasePath());
}

bool choosesNewServer(const std::vector<std::string>& args) {
    std::error_code ec;
    return !auth::serverUrlSetting(args, auth::processEnvironment) && !fs::exists(embeddedDatabasePath(), ec);
}

}  // namespace qelvo::desktop
