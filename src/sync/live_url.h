#pragma once
#include <string>
#include <string_view>

namespace qelvo::sync {

// The ws:// (or wss://) address of team `teamId`'s live socket below the
// server's API base URL ("http://host:port/api").
std::string liveUrl(std::string_view baseUrl, std::string_view teamId);

}  // namespace qelvo::sync
