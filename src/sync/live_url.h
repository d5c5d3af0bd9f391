#pragma once
// Where a team's live socket is: the server's base URL with the scheme made
// ws:// (or wss:// for https://) and `/teams/{id}/live` below it.

#include <optional>
#include <string>
#include <string_view>

namespace qelvo::sync {

// `http://127.0.0.1:8787/api` and team `t1` give `ws://127.0.0.1:8787/api/teams/t1/live`;
// the id is percent-encoded as one path segment. Nothing for a base URL that
// is neither http:// nor https://.
std::optional<std::string> liveSocketUrl(std::string_view baseUrl, std::string_view teamId);

}  // namespace qelvo::sync
