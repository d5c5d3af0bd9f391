/*
 * Finds the configured server address and decides whether requests may go to it. Arguments are
 * searched before the environment, and the address is taken apart by libcurl's URL parser, so the
 * scheme and host judged here come from a real parse and not from text matching. Host names are
 * never resolved: apart from "localhost", only literal loopback addresses count as this machine.
 */
#include "server_url.h"

#include "lib/text/ascii_case.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace qelvo::auth {

namespace {

// Owns a text allocated by libcurl, which has to be released with curl_free; a null pointer is
// fine there, so early failures need no special case.
struct UrlPart {
    char* text = nullptr;
    ~UrlPart() { curl_free(text); }
};

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;
};

std::optional<UrlParts> parseUrl(std::string_view text) {
    const std::string url(text);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    UrlPart scheme, host;
    // No flags are passed, so a missing scheme is not filled in or guessed and a bare host name
    // fails to parse.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK ||
        curl_url_get(handle.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK)
        return std::nullopt;
    return UrlParts{text::asciiLower(scheme.text), host.text};
}

}  // namespace

std::optional<std::string> serverUrlSetting(const std::vector<std::string>& args, const Environment& env) {
    static constexpr std::string_view option = "--server";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The first option with a value decides, and an empty value ends the search without
        // consulting the environment. A final "--server" with nothing after it is passed over.
        if (arg == option && i + 1 < args.size())
            return args[i + 1].empty() ? std::nullopt : std::optional(args[i + 1]);
        // The character after the option must be '=', so "--serverless" is not mistaken for it.
        if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=') {
            std::string value = arg.substr(option.size() + 1);
            return value.empty() ? std::nullopt : std::optional(value);
        }
    }
    if (env) {
        auto value = env("QELVO_SERVER_URL");
        if (value && !value->empty()) return value;
    }
    return std::nullopt;
}

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool isLoopbackUrlHost(std::string_view host) {
    if (text::asciiLower(host) == "localhost") return true;
    // An IPv6 host stands in brackets in a URL, but inet_pton wants it without them: "[::1]" is
    // checked as "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address{};
        std::string inner(host.substr(1, host.size() - 2));
        return inet_pton(AF_INET6, inner.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    std::string text(host);
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool isLoopbackUrl(std::string_view url) {
    auto parts = parseUrl(url);
    return parts && isLoopbackUrlHost(parts->host);
}

std::string serverUrlProblem(std::string_view baseUrl) {
    const std::string shown(baseUrl);
    auto parts = parseUrl(baseUrl);
    if (!parts) return "服务器地址无效：" + shown;
    if (parts->scheme == "https" || (parts->scheme == "http" && isLoopbackUrlHost(parts->host))) return {};
    return "服务器地址必须使用 HTTPS（本机地址除外）：" + shown;
}

}  // namespace qelvo::auth
