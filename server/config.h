#pragma once
// The server's settings: from the command line, else from QELVO_SERVER_*
// environment variables, else the defaults.

#include "service.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qelvo::server {

// What one client may hold of the server before it is cut off or refused.
struct ConnectionLimits {
    std::chrono::milliseconds headTimeout{10'000};     // from connecting (or the first byte) to the full head
    std::chrono::milliseconds bodyByteTimeout{5'000};  // the longest pause between body bytes
    std::chrono::milliseconds idleTimeout{5'000};      // an open connection with no request under way
    int perAddress = 64;                               // open connections of one client address
    int total = 10'000;                                // open connections; more are refused at once
    std::size_t maxHeadBytes = 16 * 1024;
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxSyncBodyBytes = 4 * 1024 * 1024;  // POST /api/teams/{id}/changes: a batch of ops
};

// The team's live sockets: how many one client may hold, and how dead peers are found.
struct LiveLimits {
    int perAccount = 8;
    int perAddress = 64;
    int total = 5'000;
    // A socket silent this long is pinged; silent as long again, it is closed.
    std::chrono::milliseconds pingInterval{30'000};
};

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0: any free port
    std::string sqlitePath = "qelvo-server.db";
    std::string postgres;                      // a libpq connection string; when set, SQLite is not used
    std::optional<std::string> adminPassword;  // used only when the first account is created
    std::string tlsCert;
    std::string tlsKey;
    bool allowPlainHttpBehindProxy = false;
    int threads = 0;     // request handlers running at once; 0: chosen from the number of cores
    int dbPoolSize = 0;  // database connections, all opened at start; 0: as many as request handlers
    ConnectionLimits limits;
    LiveLimits live;
    ServiceSettings service;
};

// What the command line asks for instead of running: --help, --version, or an error.
struct CommandLineExit {
    int status = 0;
    std::string text;  // for stdout when status is 0, else for stderr
};

using Environment = std::function<std::optional<std::string>(const char* name)>;

std::variant<ServerConfig, CommandLineExit> parseCommandLine(const std::vector<std::string>& args,
                                                             const Environment& env);

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const std::string& host);

}  // namespace qelvo::server
