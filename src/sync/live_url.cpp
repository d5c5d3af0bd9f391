/*
 * Turns the server's HTTP base URL into a team's WebSocket address, dropping trailing slashes
 * first so the join does not double one.
 */
#include "sync/live_url.h"

#include "auth/api_client.h"
#include "contract/contract.h"

namespace qelvo::sync {

std::optional<std::string> liveSocketUrl(std::string_view baseUrl, std::string_view teamId) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.remove_suffix(1);
    std::string url;
    if (baseUrl.starts_with("https://"))
        url = "wss://" + std::string(baseUrl.substr(8));
    else if (baseUrl.starts_with("http://"))
        url = "ws://" + std::string(baseUrl.substr(7));
    else
        return std::nullopt;
    return url + contract::path::teams + "/" + auth::pathSegment(teamId) + contract::path::live;
}

}  // namespace qelvo::sync
