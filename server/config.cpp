/*
 * Turns the environment and the command line into a ServerConfig, or into a text and exit status
 * when the server should not run. Both sources go through the same option table and the same apply
 * step, environment first, so a later setting simply overwrites an earlier one. The helpers check
 * each value's form and range and throw Invalid, which parseCommandLine catches and turns into
 * status 2. Rules that involve two settings are checked last, once both sources are merged.
 */
#include "config.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace qelvo::server {

namespace {

// The defaults quoted here are plain text, while the values in force come from the initializers of
// ServerConfig and its parts. Change both together: the head timeout, for instance, is 10 here and
// 10'000 milliseconds there.
const char* const usage =
    "Usage: qelvo-server [OPTIONS]\n"
    "The QELVO Tools collaboration server: accounts, subtitle groups and module rights.\n"
    "\n"
    "  --listen HOST:PORT          address to listen on (default 127.0.0.1:8787; port 0 picks a free one)\n"
    "  --db PATH                   SQLite database file (default qelvo-server.db)\n"
    "  --postgres CONNSTRING       use PostgreSQL instead (libpq connection string)\n"
    "  --admin-password-file FILE  password of the initial administrator \"admin\", read on first start;\n"
    "                              without it a random one is generated and printed once on stderr\n"
    "  --tls-cert FILE --tls-key FILE   serve HTTPS with this certificate and key\n"
    "  --allow-plain-http-behind-proxy  allow plain HTTP on a non-loopback address, for a TLS-terminating\n"
    "                              reverse proxy; client addresses are then taken from X-Forwarded-For\n"
    "  --token-ttl SECONDS         lifetime of a session token (default 2592000, 30 days)\n"
    "  --login-limit-account N     failed logins per account name within the window (default 5)\n"
    "  --login-limit-address N     failed logins, and registrations, per client address (default 20)\n"
    "  --login-window SECONDS      the throttling window (default 900)\n"
    "  --threads N                 requests handled at once (default: 4 per core, at least 8)\n"
    "  --db-pool N                 database connections, all opened at start; a request waits for a free\n"
    "                              one (default: as many as --threads)\n"
    "\n"
    "Limits per connection (see README.md for the values to set behind a reverse proxy):\n"
    "  --head-timeout SECONDS      to receive a request head, from connecting or its first byte (default "
    "10)\n"
    "  --body-byte-timeout SECONDS longest pause between bytes of a request body (default 5)\n"
    "  --idle-timeout SECONDS      an open connection without a request (default 5)\n"
    "  --max-connections-per-address N  open connections of one client address (default 64); behind a\n"
    "                              proxy, requests in progress per forwarded address\n"
    "  --max-connections N         open connections in all; more are refused at once (default 10000)\n"
    "  --max-head-bytes N          request line and headers (default 16384)\n"
    "  --max-body-bytes N          request body (default 65536)\n"
    "  --sync-body-limit N         request body of POST /api/teams/{id}/changes (default 4194304)\n"
    "\n"
    "Live sockets (GET /api/teams/{id}/live):\n"
    "  --live-per-account N        open live sockets of one account (default 8)\n"
    "  --live-per-address N        open live sockets of one client address (default 64)\n"
    "  --live-max N                open live sockets in all (default 5000)\n"
    "  --live-ping-interval SECONDS  a silent socket is pinged after this long, and closed when silent\n"
    "                              as long again (default 30)\n"
    "  --help, --version\n"
    "\n"
    "Each option can also be given as an environment variable QELVO_SERVER_<OPTION>, for example\n"
    "QELVO_SERVER_LISTEN, QELVO_SERVER_DB, QELVO_SERVER_ADMIN_PASSWORD_FILE; the initial password itself\n"
    "may be given as QELVO_SERVER_ADMIN_PASSWORD. Options on the command line win.\n"
    "Plain HTTP is served only on a loopback address unless --allow-plain-http-behind-proxy is given.\n";

// Ties a command line flag to its environment variable. When takesValue is false, the command line
// loop does not consume the next argument.
struct Option {
    const char* flag;
    const char* env;
    bool takesValue;
};

// An option needs an entry here and a branch in apply. Without the entry it is refused as unknown;
// without the branch its value would be dropped silently.
constexpr Option options[] = {
    {"--listen", "QELVO_SERVER_LISTEN", true},
    {"--db", "QELVO_SERVER_DB", true},
    {"--postgres", "QELVO_SERVER_POSTGRES", true},
    {"--admin-password-file", "QELVO_SERVER_ADMIN_PASSWORD_FILE", true},
    {"--tls-cert", "QELVO_SERVER_TLS_CERT", true},
    {"--tls-key", "QELVO_SERVER_TLS_KEY", true},
    {"--allow-plain-http-behind-proxy", "QELVO_SERVER_ALLOW_PLAIN_HTTP_BEHIND_PROXY", false},
    {"--token-ttl", "QELVO_SERVER_TOKEN_TTL", true},
    {"--login-limit-account", "QELVO_SERVER_LOGIN_LIMIT_ACCOUNT", true},
    {"--login-limit-address", "QELVO_SERVER_LOGIN_LIMIT_ADDRESS", true},
    {"--login-window", "QELVO_SERVER_LOGIN_WINDOW", true},
    {"--threads", "QELVO_SERVER_THREADS", true},
    {"--db-pool", "QELVO_SERVER_DB_POOL", true},
    {"--head-timeout", "QELVO_SERVER_HEAD_TIMEOUT", true},
    {"--body-byte-timeout", "QELVO_SERVER_BODY_BYTE_TIMEOUT", true},
    {"--idle-timeout", "QELVO_SERVER_IDLE_TIMEOUT", true},
    {"--max-connections-per-address", "QELVO_SERVER_MAX_CONNECTIONS_PER_ADDRESS", true},
    {"--max-connections", "QELVO_SERVER_MAX_CONNECTIONS", true},
    {"--max-head-bytes", "QELVO_SERVER_MAX_HEAD_BYTES", true},
    {"--max-body-bytes", "QELVO_SERVER_MAX_BODY_BYTES", true},
    {"--sync-body-limit", "QELVO_SERVER_SYNC_BODY_LIMIT", true},
    {"--live-per-account", "QELVO_SERVER_LIVE_PER_ACCOUNT", true},
    {"--live-per-address", "QELVO_SERVER_LIVE_PER_ADDRESS", true},
    {"--live-max", "QELVO_SERVER_LIVE_MAX", true},
    {"--live-ping-interval", "QELVO_SERVER_LIVE_PING_INTERVAL", true},
};

// Thrown by the helpers for a bad setting and caught in parseCommandLine, which adds the program
// name and the line break to the text.
struct Invalid {
    std::string text;
};

// Reads a whole decimal number within min and max, both included. The bounds passed by apply also
// make its narrowing casts to int lossless.
long number(const std::string& flag, const std::string& text, long min, long max) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "12x" parses as 12 with end before
    // the x and is refused. An empty text or a number too large for long sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw Invalid{flag + ": expected a number from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", got \"" + text + "\""};
    return value;
}

// Whole seconds, or a fraction of one ("0.5") for tests and tight proxies.
std::chrono::milliseconds seconds(const std::string& flag, const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range test is written as a negation so that "nan", which from_chars accepts, fails it
    // too: both comparisons are false for it.
    if (ec != std::errc() || end != text.data() + text.size() || !(value >= 0.1 && value <= 3600))
        throw Invalid{flag + ": expected seconds from 0.1 to 3600, got \"" + text + "\""};
    // The cast cuts off any fraction of a millisecond: "0.5" gives 500, and "0.1239" gives 123.
    return std::chrono::milliseconds(static_cast<long>(value * 1000));
}

void parseListen(const std::string& text, ServerConfig& config) {
    // The last colon separates the port, since an IPv6 host has colons of its own. "[::1]:8787"
    // splits into "[::1]" and "8787".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw Invalid{"--listen: expected HOST:PORT, got \"" + text + "\""};
    std::string host = text.substr(0, colon);
    // The brackets only set the address apart from the port, so "[::1]" is stored as "::1", the
    // form isLoopbackHost compares with.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    config.host = host;
    // An empty port, as in "localhost:", fails in number; 0 is allowed and means any free port.
    config.port = static_cast<int>(number("--listen", text.substr(colon + 1), 0, 65535));
}

// The password is the file's first line; surrounding line breaks are not part of it.
std::string readPasswordFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw Invalid{"cannot read the administrator password file " + path};
    std::string line;
    std::getline(in, line);
    // getline removes the line feed but leaves the carriage return of a file with Windows line
    // endings, which would otherwise become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first line counts, so a file that starts with a blank line is refused even if text
    // follows.
    if (line.empty()) throw Invalid{"the administrator password file " + path + " is empty"};
    return line;
}

bool truthy(const std::string& text) {
    return !(text.empty() || text == "0" || text == "false" || text == "no");
}

// Stores one setting, overwriting what an earlier source gave. A flag that matches no branch is
// ignored, so callers pass only flags from the options table.
void apply(const std::string& flag, const std::string& value, ServerConfig& config) {
    if (flag == "--listen")
        parseListen(value, config);
    else if (flag == "--db")
        config.sqlitePath = value;
    else if (flag == "--postgres")
        config.postgres = value;
    else if (flag == "--admin-password-file")
        config.adminPassword = readPasswordFile(value);
    else if (flag == "--tls-cert")
        config.tlsCert = value;
    else if (flag == "--tls-key")
        config.tlsKey = value;
    else if (flag == "--allow-plain-http-behind-proxy")
        config.allowPlainHttpBehindProxy = truthy(value);
    else if (flag == "--token-ttl")
        config.service.tokenLifetime = std::chrono::seconds(number(flag, value, 1, 365L * 24 * 3600));
    else if (flag == "--login-limit-account")
        config.service.throttle.perAccount = static_cast<int>(number(flag, value, 1, 1000000));
    else if (flag == "--login-limit-address")
        config.service.throttle.perAddress = static_cast<int>(number(flag, value, 1, 1000000));
    else if (flag == "--login-window")
        config.service.throttle.window = std::chrono::seconds(number(flag, value, 1, 7L * 24 * 3600));
    else if (flag == "--threads")
        config.threads = static_cast<int>(number(flag, value, 1, 1024));
    else if (flag == "--db-pool")
        config.dbPoolSize = static_cast<int>(number(flag, value, 1, 1024));
    else if (flag == "--head-timeout")
        config.limits.headTimeout = seconds(flag, value);
    else if (flag == "--body-byte-timeout")
        config.limits.bodyByteTimeout = seconds(flag, value);
    else if (flag == "--idle-timeout")
        config.limits.idleTimeout = seconds(flag, value);
    else if (flag == "--max-connections-per-address")
        config.limits.perAddress = static_cast<int>(number(flag, value, 1, 1000000));
    else if (flag == "--max-connections")
        config.limits.total = static_cast<int>(number(flag, value, 1, 1000000));
    else if (flag == "--max-head-bytes")
        config.limits.maxHeadBytes = static_cast<std::size_t>(number(flag, value, 1024, 1024 * 1024));
    else if (flag == "--max-body-bytes")
        config.limits.maxBodyBytes = static_cast<std::size_t>(number(flag, value, 1024, 64 * 1024 * 1024));
    else if (flag == "--sync-body-limit")
        config.limits.maxSyncBodyBytes =
            static_cast<std::size_t>(number(flag, value, 64 * 1024, 256 * 1024 * 1024));
    else if (flag == "--live-per-account")
        config.live.perAccount = static_cast<int>(number(flag, value, 1, 1000000));
    else if (flag == "--live-per-address")
        config.live.perAddress = static_cast<int>(number(flag, value, 1, 1000000));
    else if (flag == "--live-max")
        config.live.total = static_cast<int>(number(flag, value, 1, 1000000));
    else if (flag == "--live-ping-interval")
        config.live.pingInterval = seconds(flag, value);
}

}  // namespace

std::variant<ServerConfig, CommandLineExit> parseCommandLine(const std::vector<std::string>& args,
                                                             const Environment& env) {
    ServerConfig config;
    // Anything thrown inside leaves through the catch below, so a half-filled config is never
    // returned.
    try {
        // Environment first, so that the command line overrides it.
        for (const auto& option : options)
            if (auto value = env(option.env)) apply(option.flag, *value, config);
        // Comes after the table loop, so it wins over a password file named in the environment,
        // while --admin-password-file on the command line still replaces it.
        if (auto password = env("QELVO_SERVER_ADMIN_PASSWORD"); password && !password->empty())
            config.adminPassword = *password;

        for (size_t i = 0; i < args.size(); ++i) {
            std::string flag = args[i];
            std::optional<std::string> inlineValue;
            // Splits at the first equals sign, so "--db=a=b" gives the flag "--db" and the value
            // "a=b". The rfind from position 0 tests for the leading dashes.
            if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
                inlineValue = flag.substr(eq + 1);
                flag.resize(eq);
            }
            // Returns at once: options before this one have been applied and checked, later ones
            // are not looked at.
            if (flag == "--help" || flag == "-h") return CommandLineExit{0, usage};
            // The pieces are joined as adjacent literals, so QELVO_VERSION must expand to a string
            // literal.
            if (flag == "--version") return CommandLineExit{0, "qelvo-server " QELVO_VERSION "\n"};
            const Option* option = nullptr;
            for (const auto& candidate : options)
                if (flag == candidate.flag) option = &candidate;
            // Flags must match in full, so an abbreviation such as "--thread" ends here, as does a
            // stray word without dashes.
            if (!option) throw Invalid{"unknown option " + args[i] + " (see --help)"};
            // An option that takes no value reaches apply as "1", which truthy reads as true.
            std::string value = "1";
            if (option->takesValue) {
                // An inline value comes first, even an empty one. Otherwise the next argument is
                // used, and advancing i keeps the loop from reading it as an option.
                if (inlineValue)
                    value = *inlineValue;
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    throw Invalid{flag + " needs a value"};
            }
            apply(flag, value, config);
        }
        // Checked after both sources are merged, so the certificate may come from the environment
        // and the key from the command line. Both empty is fine and leaves TLS unset.
        if (config.tlsCert.empty() != config.tlsKey.empty())
            throw Invalid{"--tls-cert and --tls-key go together"};
    } catch (const Invalid& invalid) {
        return CommandLineExit{2, "qelvo-server: " + invalid.text + "\n"};
    }
    return config;
}

// Compares the text only and resolves no names; an IPv6 address is expected without brackets, as
// parseListen stores it.
bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace qelvo::server
