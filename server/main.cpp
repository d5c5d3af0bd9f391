// qelvo-server: runs until SIGTERM or SIGINT, then finishes the requests in
// progress and exits. `qelvo-server set-password USER` sets a password instead.
#include "server.h"
#include "set_password.h"

#include <malloc.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    using namespace qelvo::server;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const Environment env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    if (!args.empty() && args[0] == "set-password")
        return runSetPassword({args.begin() + 1, args.end()}, env, std::cin, std::cout, std::cerr);
    auto parsed = parseCommandLine(args, env);
    if (auto* exit = std::get_if<CommandLineExit>(&parsed)) {
        (exit->status == 0 ? std::cout : std::cerr) << exit->text;
        return exit->status;
    }
    const auto& config = std::get<ServerConfig>(parsed);

    // Answers of a few hundred KiB (the team list, a page of changes) are
    // built and freed on every request. With glibc's defaults each worker's
    // heap gave that memory back and faulted it in again every time, which
    // cost half the server's CPU on such a request; keep it instead.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);

    // Blocked before any thread starts, so that every thread inherits the mask
    // and the signals wait for sigwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<RunningServer> server;
    try {
        server = startServer(config);
    } catch (const std::exception& e) {
        std::cerr << "qelvo-server: " << e.what() << '\n';
        return 1;
    }
    if (const auto& password = server->generatedAdminPassword(); !password.empty())
        std::cerr << "qelvo-server: created the initial administrator \"admin\" with the password "
                  << password << "\nqelvo-server: it is shown only this once; change it after signing in.\n";
    std::cerr << "qelvo-server " QELVO_VERSION " listening on " << (server->tls() ? "https" : "http") << "://"
              << (config.host.find(':') != std::string::npos ? "[" + config.host + "]" : config.host) << ':'
              << server->port() << "/api (" << (config.postgres.empty() ? "SQLite" : "PostgreSQL") << ")"
              << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "qelvo-server: stopping" << std::endl;
    server->stop();
    return 0;
}
