#pragma once
// The collaboration server inside the desktop program, for one person working
// with no server set up: used when no server URL is configured.

#include "server.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qelvo::desktop {

struct ServerChoice {
    std::string baseUrl;
    // The initial administrator's password, generated when the embedded
    // server created its database; empty otherwise. Shown to the user once
    // in the window, never on stderr (the desktop's journal keeps that), and
    // kept nowhere.
    std::string initialAdminPassword;
    std::unique_ptr<server::RunningServer> embedded;  // none for a configured server
};

// $XDG_DATA_HOME/qelvo/server.db, or under ~/.local/share when unset.
std::filesystem::path embeddedDatabasePath();

// Serves on 127.0.0.1 at a free port from the SQLite file `database`,
// creating it (readable by the user alone) and its folder if needed.
// Throws std::runtime_error with a reason when it cannot start.
ServerChoice startEmbeddedServer(const std::filesystem::path& database);

// The configured server (`--server URL` or QELVO_SERVER_URL), else an
// embedded one started from embeddedDatabasePath(). Throws as above.
ServerChoice chooseServer(const std::vector<std::string>& args);

// Whether chooseServer would create the embedded server's database, whose
// first start hashes the administrator's password (Argon2id, 64 MiB).
bool choosesNewServer(const std::vector<std::string>& args);

}  // namespace qelvo::desktop
