#pragma once
// The HTTP(S) layer under the API. One event thread holds every connection and
// applies the limits, so a client that sends slowly, or nothing, costs a
// socket and a small buffer, never a thread; complete requests are handled on
// a bounded pool of worker threads.
//
//   HttpTransport transport(options, handle, refusal);  // binds; throws on failure
//   transport.port();
//   transport.stop();   // finishes the requests already received

#include "config.h"
#include "live_hub.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelvo::server {

struct HttpRequest {
    std::string method;
    std::string path;           // percent-decoded, without the query
    std::string query;          // what follows the '?', as sent; empty when none
    std::string clientAddress;  // the peer, or behind a proxy the forwarded client
    bool websocket = false;     // asks to be upgraded to a WebSocket
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first header of that name, ignoring case; empty when absent.
    std::string header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;  // JSON
    std::vector<std::pair<std::string, std::string>> headers;
    // Set on the answer to a WebSocket request: the transport upgrades the
    // connection into a live socket of that team instead of answering.
    std::optional<LiveUpgrade> live;
};

struct TransportOptions {
    std::string host;
    int port = 0;  // 0: any free port
    std::string tlsCert;
    std::string tlsKey;  // both empty: plain HTTP
    int workers = 8;
    ConnectionLimits limits;
    // Behind a reverse proxy the client is the last X-Forwarded-For entry, and
    // the per-address limit counts its requests in progress (the proxy's own
    // connections are shared by all its clients).
    bool trustForwardedFor = false;
    // The body limit of a request by method and path (percent-decoded);
    // unset: limits.maxBodyBytes for all.
    std::function<std::size_t(std::string_view method, std::string_view path)> bodyLimit;
    // Where live sockets are registered; required for answers carrying `live`.
    LiveHub* live = nullptr;
};

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;
// The answer for a refusal the transport makes itself (400, 413, 429, 431, 500, 503).
using RefusalAnswer = std::function<HttpResponse(int status)>;

class HttpTransport {
public:
    // Binds and starts serving; throws std::runtime_error with a readable
    // reason (address taken, certificate unreadable).
    HttpTransport(const TransportOptions& options, RequestHandler handle, RefusalAnswer refusal);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    int port() const;
    // Stops accepting, closes connections without a complete request, answers
    // the requests already received (cutting off after 10 s), then returns.
    // Idempotent.
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace qelvo::server
