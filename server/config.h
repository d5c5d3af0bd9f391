#pragma once
// The server's settings: from the command line, else from QELVO_SERVER_*
// environment variables, else the defaults.

#include "service.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qelvo::server {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8787;  // 0: any free port
    std::string sqlitePath = "qelvo-server.db";
    std::string postgres;                      // a libpq connection string; when set, SQLite is not used
    std::optional<std::string> adminPassword;  // used only when the first account is created
    std::string tlsCert;
    std::string tlsKey;
    bool allowPlainHttpBehindProxy = false;
    int threads = 0;  // 0: chosen from the number of cores
    std::size_t maxBodyBytes = 64 * 1024;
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
