#pragma once
// The collaboration server as a library: the qelvo-server program and the
// desktop program's embedded server both start it here.
//
//   auto server = qelvo::server::startServer(config);   // throws on failure
//   server->port();                                     // the bound port
//   server->stop();                                     // or let it go out of scope

#include "config.h"

#include <memory>

namespace qelvo::server {

class RunningServer {
public:
    virtual ~RunningServer() = default;
    virtual int port() const = 0;
    virtual bool tls() const = 0;
    // The password generated for "admin" when this start created the account
    // without a configured password; empty otherwise. Never printed here: the
    // caller shows it where only the user sees it (the qelvo-server program on
    // its stderr, the desktop program in its window, not in the journal).
    virtual const std::string& generatedAdminPassword() const = 0;
    // Finishes the requests in progress and stops; idempotent.
    virtual void stop() = 0;
};

// Opens (and migrates) the database, creates the initial administrator on
// first start, binds and serves on its own threads. Throws std::runtime_error
// with a readable reason when it cannot (bad database, port taken, plain HTTP
// on a public address).
std::unique_ptr<RunningServer> startServer(const ServerConfig& config);

}  // namespace qelvo::server
