#pragma once
// The live socket of one team (`GET /api/teams/{id}/live`): the server sends
// `{"rev": R}` after every commit of the team. The platform opens it; the
// sync engine only hears what it says.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qelvo::sync {

struct LiveSocketHandlers {
    std::function<void()> opened;                  // the upgrade succeeded
    std::function<void(std::int64_t rev)> notice;  // one `{"rev": R}` message
    // The socket closed or could not open (refused, unreachable, dropped);
    // `status` is the HTTP status of a refused upgrade (401, 403 ...), else 0.
    // Called at most once; nothing is called after it.
    std::function<void(int status)> closed;
};

// An open (or opening) socket; destroying it closes it without calling `closed`.
class LiveSocket {
public:
    virtual ~LiveSocket() = default;
};

// Opens the live socket of `url` (the whole ws:// or wss:// address) with
// `token` as the bearer token. Handlers run on the UI thread.
using OpenLiveSocket = std::function<std::unique_ptr<LiveSocket>(
    const std::string& url, const std::string& token, LiveSocketHandlers handlers)>;

}  // namespace qelvo::sync
