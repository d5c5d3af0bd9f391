#pragma once
// The collaboration server's base URL, the one setting of the client.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::auth {

using Environment = std::function<std::optional<std::string>(const char* name)>;

// `--server URL` or `--server=URL` among the program's arguments, else the
// environment's QELVO_SERVER_URL; none when neither is given or it is empty.
std::optional<std::string> serverUrlSetting(const std::vector<std::string>& args, const Environment& env);

// The process environment, for serverUrlSetting.
std::optional<std::string> processEnvironment(const char* name);

// Why requests to `baseUrl` are refused, or empty when they may go: the URL
// must be absolute and use HTTPS, except towards this machine (127.0.0.0/8,
// ::1, localhost), where plain HTTP is allowed.
std::string serverUrlProblem(std::string_view baseUrl);

// True when `url` is absolute and its host is this machine.
bool isLoopbackUrl(std::string_view url);

// True for a loopback host name or address as it appears in a URL
// ("localhost", "127.0.0.5", "[::1]").
bool isLoopbackUrlHost(std::string_view host);

}  // namespace qelvo::auth
