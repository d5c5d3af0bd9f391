/*
 * Carries live notices between the instances on one PostgreSQL database. A notice goes to this
 * server's hub and then out with pg_notify on the sender's connection, while a thread with a
 * connection of its own listens on the same channel and hands what arrives to the hub. When the
 * listening link fails, the thread connects again and then closes the hub's sockets, since notices
 * may have been missed. The sender is shared under senderMutex_; the listener belongs to the
 * thread once the constructor has started it.
 */
#include "live_notices.h"

#include <pqxx/pqxx>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

namespace qelvo::server {

namespace {

// Waits long in poll(); this often the link is checked with a query, so that
// a connection dropped without a word is noticed too.
constexpr int checkMillis = 30'000;
constexpr int reconnectMillis = 1'000;

// One channel per schema: installations sharing a database in separate
// schemas do not hear each other.
std::string channelOf(pqxx::connection& conn) {
    // Schema "public" gives "qelvo_live_public". Characters outside the set are dropped, and the
    // name is cut to the 63 bytes a PostgreSQL identifier can have.
    pqxx::nontransaction tx(conn);
    std::string channel = "qelvo_live_";
    for (const char c : tx.exec1("SELECT current_schema()")[0].as<std::string>())
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') channel += c;
    return channel.substr(0, 63);
}

// Listens on the channel for as long as it exists. The driver calls it from within get_notifs(),
// so on the listening thread; a payload that is no event is ignored.
class Receiver final : public pqxx::notification_receiver {
public:
    Receiver(pqxx::connection& conn, const std::string& channel, LiveHub& hub)
        : notification_receiver(conn, channel), hub_(hub) {}
    void operator()(const std::string& payload, int) override {
        if (const auto event = decodeLiveEvent(payload)) deliver(hub_, *event);
    }

private:
    LiveHub& hub_;
};

class PostgresNotices final : public LiveNotices {
public:
    PostgresNotices(LiveHub& hub, std::string connectionString)
        : hub_(hub), connectionString_(std::move(connectionString)), wake_(::eventfd(0, EFD_CLOEXEC)) {
        if (wake_ < 0) throw std::runtime_error("cannot create an eventfd for the live notices");
        try {
            // Both connections are made here so that a wrong connection string fails the start
            // instead of a later notice.
            listen();
            sender_ = std::make_unique<pqxx::connection>(connectionString_);
        } catch (const pqxx::failure& e) {
            ::close(wake_);
            throw std::runtime_error(std::string("cannot listen for live notices on PostgreSQL: ") +
                                     e.what());
        }
        // Started last: the thread uses listener_, receiver_ and backend_ without a lock, so they
        // must be complete by now.
        thread_ = std::thread([this] { run(); });
    }

    ~PostgresNotices() override {
        // Set before the write, so that the woken thread sees it. The descriptor is closed after
        // the join because the thread polls it until then.
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
        ::close(wake_);
    }

    void committed(const std::string& teamId, std::int64_t rev) override {
        send({LiveEvent::Kind::Rev, teamId, {}, rev});
    }
    void memberRemoved(const std::string& teamId, const std::string& userId) override {
        send({LiveEvent::Kind::MemberRemoved, teamId, userId, 0});
    }
    void teamDeleted(const std::string& teamId) override {
        send({LiveEvent::Kind::TeamDeleted, teamId, {}, 0});
    }
    void accountRestricted(const std::string& userId) override {
        send({LiveEvent::Kind::AccountRestricted, {}, userId, 0});
    }

private:
    // This server's sockets hear it at once; the others through the
    // database (this one hears it again there, which changes nothing). A
    // failed NOTIFY is logged, not thrown: the change it follows is made.
    void send(const LiveEvent& event) {
        deliver(hub_, event);
        const std::string payload = encodeLiveEvent(event);
        // Notices may come from several threads, and a connection serves one at a time; a slow
        // database therefore holds up the other senders too.
        std::lock_guard lock(senderMutex_);
        // A connection that broke while idle shows it only on use, so the first failure gets one
        // fresh connection and the second gives up. Other errors are not tried again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (!sender_) sender_ = std::make_unique<pqxx::connection>(connectionString_);
                // Without a surrounding transaction the notice goes out as soon as the statement
                // is done, not at a later commit.
                pqxx::nontransaction tx(*sender_);
                tx.exec_params("SELECT pg_notify($1, $2)", channel_, payload);
                return;
            } catch (const pqxx::broken_connection&) {
                sender_.reset();  // once more on a new connection
            } catch (const std::exception& e) {
                std::cerr << "qelvo-server: live notice not sent to the other instances: " << e.what()
                          << '\n';
                return;
            }
        }
        std::cerr << "qelvo-server: live notice not sent to the other instances: database unreachable\n";
    }

    void listen() {
        auto conn = std::make_unique<pqxx::connection>(connectionString_);
        // Set once, by the constructor's call, and kept on reconnecting; send() can therefore read
        // it without a lock.
        if (channel_.empty()) channel_ = channelOf(*conn);
        receiver_ = std::make_unique<Receiver>(*conn, channel_, hub_);
        backend_ = conn->backendpid();
        listener_ = std::move(conn);
    }

    // False when woken to stop.
    bool wait(int fd, int millis) {
        // A negative `fd` means there is no connection to watch and makes this a pause that a stop
        // cuts short. Nothing reads the eventfd, so once written it ends later waits at once too.
        pollfd fds[2] = {{wake_, POLLIN, 0}, {fd, POLLIN, 0}};
        ::poll(fds, fd < 0 ? 1 : 2, millis);
        return !stopping_;
    }

    void run() {
        bool lost = false;
        while (!stopping_) {
            try {
                if (lost) {
                    listen();
                    lost = false;
                    std::cerr << "qelvo-server: listening for live notices again; live sockets reopen\n";
                    // Closed after listening has begun: a client that reconnects and pulls now
                    // hears whatever is committed later, whereas one sent away earlier could pull
                    // and then miss a notice in the gap.
                    hub_.closeAll(LiveEnd::NoticesLost);
                }
                if (!wait(listener_->sock(), checkMillis)) break;
                // No notices means that the wait ran out or the socket woke for something else;
                // the query then throws if the link is dead.
                if (listener_->get_notifs() == 0) pqxx::nontransaction(*listener_).exec("SELECT 1");
                // The driver may have reconnected on its own, listening again
                // but deaf for a while.
                if (listener_->backendpid() != backend_)
                    throw std::runtime_error("the connection was renewed");
            } catch (const std::exception& e) {
                // Logged at the first failure, not at each attempt to reconnect.
                if (!lost) std::cerr << "qelvo-server: live notices interrupted: " << e.what() << '\n';
                lost = true;
                // The receiver goes before the connection it is registered with.
                receiver_.reset();
                listener_.reset();
                if (!wait(-1, reconnectMillis)) break;
            }
        }
        receiver_.reset();
    }

    LiveHub& hub_;
    const std::string connectionString_;
    const int wake_;
    std::atomic<bool> stopping_{false};
    std::string channel_;
    std::unique_ptr<pqxx::connection> listener_;  // the listening thread's, after the constructor
    std::unique_ptr<Receiver> receiver_;
    // The server process behind listener_ when listening began; another number means a new
    // session.
    int backend_ = 0;
    std::mutex senderMutex_;
    std::unique_ptr<pqxx::connection> sender_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LiveNotices> postgresNotices(LiveHub& hub, const std::string& connectionString) {
    return std::make_unique<PostgresNotices>(hub, connectionString);
}

}  // namespace qelvo::server
