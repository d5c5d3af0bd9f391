#include "server.h"

#include "live_notices.h"
#include "routes.h"
#include "security.h"

#include <thread>

namespace qelvo::server {

namespace {

// Workers run only complete requests (connections wait on the event thread),
// and a request mostly waits on the database; the password hashes, the only
// heavy work, are limited to one per core on their own.
int threadCount(const ServerConfig& config) {
    if (config.threads > 0) return config.threads;
    return static_cast<int>(std::max(8u, 4 * std::max(1u, std::thread::hardware_concurrency())));
}

// As many connections as workers: a request never waits for one while a
// worker is free, and the database sees a fixed number of clients.
std::unique_ptr<Database> openDatabase(const ServerConfig& config) {
    const int poolSize = config.dbPoolSize > 0 ? config.dbPoolSize : threadCount(config);
    if (!config.postgres.empty()) return openPostgresDatabase(config.postgres, poolSize);
    return openSqliteDatabase(config.sqlitePath, poolSize);
}

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// On PostgreSQL every instance hears every other's notices; on SQLite there is one instance.
std::unique_ptr<LiveNotices> openNotices(const ServerConfig& config, LiveHub& hub) {
    if (!config.postgres.empty()) return postgresNotices(hub, config.postgres);
    return localNotices(hub);
}

class Instance final : public RunningServer {
public:
    explicit Instance(const ServerConfig& config)
        : repo_(openDatabase(config)),
          hub_(config.live),
          notices_(openNotices(config, hub_)),
          service_(repo_, config.service, *notices_) {
        bootstrap(config);
        TransportOptions options;
        options.host = config.host;
        options.port = config.port;
        options.tlsCert = config.tlsCert;
        options.tlsKey = config.tlsKey;
        options.workers = threadCount(config);
        options.limits = config.limits;
        options.trustForwardedFor = config.allowPlainHttpBehindProxy;
        options.bodyLimit = [limits = config.limits](std::string_view method, std::string_view path) {
            return bodyLimit(limits, method, path);
        };
        options.live = &hub_;
        http_ = std::make_unique<HttpTransport>(options, apiRoutes(service_, hub_), statusAnswer);
        tls_ = !config.tlsCert.empty();
    }

    ~Instance() override { stop(); }

    int port() const override { return http_->port(); }
    bool tls() const override { return tls_; }
    const std::string& generatedAdminPassword() const override { return generatedPassword_; }

    // Notices heard after this find no socket: every one has ended.
    void stop() override { http_->stop(); }

private:
    void bootstrap(const ServerConfig& config) {
        if (repo_.hasAccounts()) return;  // the password setting matters only on first start
        const std::string password = config.adminPassword.value_or(randomPassword());
        if (!repo_.bootstrap(hashPassword(password), nowMillis())) return;
        if (!config.adminPassword) generatedPassword_ = password;
    }

    Repository repo_;
    LiveHub hub_;
    std::unique_ptr<LiveNotices> notices_;
    Service service_;
    std::unique_ptr<HttpTransport> http_;
    bool tls_ = false;
    std::string generatedPassword_;
};

}  // namespace

std::unique_ptr<RunningServer> startServer(const ServerConfig& config) {
    if (config.tlsCert.empty() && !isLoopbackHost(config.host) && !config.allowPlainHttpBehindProxy)
        throw std::runtime_error("refusing plain HTTP on " + config.host +
                                 ": give --tls-cert and --tls-key, listen on a loopback address, or pass "
                                 "--allow-plain-http-behind-proxy behind a TLS-terminating proxy");
    initSecurity();
    try {
        return std::make_unique<Instance>(config);
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

}  // namespace qelvo::server
