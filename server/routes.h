#pragma once
// Binds the API's endpoints under /api to the service, wrapping every answer
// (errors of the HTTP layer included) in the JSON envelope.

#include "service.h"

namespace httplib {
class Server;
}

namespace qelvo::server {

struct RouteOptions {
    // Behind a reverse proxy the client's address is the last entry of
    // X-Forwarded-For, which the proxy appends.
    bool trustForwardedFor = false;
    std::size_t maxBodyBytes = 64 * 1024;
};

void installRoutes(httplib::Server& http, Service& service, RouteOptions options);

}  // namespace qelvo::server
