#include "sync/live_url.h"

#include "auth/api_client.h"
#include "contract/contract.h"

namespace qelvo::sync {

std::string liveUrl(std::string_view baseUrl, std::string_view teamId) {
    std::string url(baseUrl);
    if (url.starts_with("https://"))
        url.replace(0, 5, "wss");
    else if (url.starts_with("http://"))
        url.replace(0, 4, "ws");
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + contract::path::teams + "/" + auth::pathSegment(teamId) + contract::path::live;
}

}  // namespace qelvo::sync
