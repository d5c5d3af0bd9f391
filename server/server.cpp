#include "server.h"

#include "routes.h"
#include "security.h"

#include <httplib.h>

#include <thread>

namespace qelvo::server {

namespace {

std::unique_ptr<Database> openDatabase(const ServerConfig& config) {
    if (!config.postgres.empty()) return openPostgresDatabase(config.postgres);
    return openSqliteDatabase(config.sqlitePath);
}

// Each keep-alive connection holds a thread while it is open (up to 5 s when
// idle), so the pool is sized for connections, not for cores; the password
// hashes, the only heavy work, are limited to one per core on their own.
int threadCount(const ServerConfig& config) {
    if (config.threads > 0) return config.threads;
    return static_cast<int>(std::max(64u, 16 * std::max(1u, std::thread::hardware_concurrency())));
}

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class Instance final : public RunningServer {
public:
    explicit Instance(const ServerConfig& config)
        : repo_(openDatabase(config)), service_(repo_, config.service) {
        bootstrap(config);

        if (!config.tlsCert.empty()) {
            auto https = std::make_unique<httplib::SSLServer>(config.tlsCert.c_str(), config.tlsKey.c_str());
            if (!https->is_valid())
                throw std::runtime_error("cannot load the TLS certificate " + config.tlsCert + " or key " +
                                         config.tlsKey);
            http_ = std::move(https);
            tls_ = true;
        } else {
            http_ = std::make_unique<httplib::Server>();
        }
        const int threads = threadCount(config);
        http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        // Headers and body go out in separate writes; without this, Nagle's
        // algorithm meets the client's delayed ACK and every answer waits 40 ms.
        http_->set_tcp_nodelay(true);
        http_->set_keep_alive_max_count(10000);
        http_->set_keep_alive_timeout(5);
        http_->set_read_timeout(10);
        http_->set_write_timeout(10);
        installRoutes(*http_, service_, {config.allowPlainHttpBehindProxy, config.maxBodyBytes});

        if (config.port == 0) {
            port_ = http_->bind_to_any_port(config.host);
            if (port_ <= 0) throw std::runtime_error("cannot listen on " + config.host);
        } else {
            if (!http_->bind_to_port(config.host, config.port))
                throw std::runtime_error("cannot listen on " + config.host + ":" +
                                         std::to_string(config.port));
            port_ = config.port;
        }
        thread_ = std::thread([this] { http_->listen_after_bind(); });
    }

    ~Instance() override { stop(); }

    int port() const override { return port_; }
    bool tls() const override { return tls_; }
    const std::string& generatedAdminPassword() const override { return generatedPassword_; }

    void stop() override {
        if (!thread_.joinable()) return;
        http_->stop();
        thread_.join();
    }

private:
    void bootstrap(const ServerConfig& config) {
        if (repo_.hasAccounts()) return;  // the password setting matters only on first start
        const std::string password = config.adminPassword.value_or(randomPassword());
        if (!repo_.bootstrap(hashPassword(password), nowMillis())) return;
        if (!config.adminPassword) generatedPassword_ = password;
    }

    Repository repo_;
    Service service_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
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
