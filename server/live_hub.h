#pragma once
// The open live sockets of this server by team, and their limits. Any thread
// may push a revision or close sockets; every socket writes on the
// transport's event thread, keeps only the newest revision it has not sent
// (a slow reader never queues more), and is found dead by its pings.
//
//   const auto epoch = hub.epoch();                    // before access is checked
//   hub.enter({teamId, userId, address}, epoch, sink); // 0, or the refusal's status
//   hub.push(teamId, rev);                             // {"rev": R} to the team's sockets
//   hub.closeMember(teamId, userId);                   // access lost: closed at once

#include "config.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace qelvo::server {

// Why the server closes a live socket; each has its own close code.
enum class LiveEnd {
    AccessLost,   // removed from the team, team or account deleted, administrator status taken away
    Stopping,     // the server stops
    NoticesLost,  // the link to the other instances dropped: the client should reconnect and pull
};

// One open live socket, as the hub sees it. Both calls return at once; the
// work happens on the socket's own thread.
class LiveSink {
public:
    virtual ~LiveSink() = default;
    virtual void notify(std::int64_t rev) = 0;
    virtual void end(LiveEnd why) = 0;
};

struct LiveKey {
    std::string teamId;
    std::string userId;
    std::string address;  // the client's, as the transport counts it
};

// What the live endpoint's answer carries to the transport instead of a body.
struct LiveUpgrade {
    LiveKey key;  // without the address: the transport knows it
    std::uint64_t epoch = 0;
};

class LiveHub {
public:
    explicit LiveHub(LiveLimits limits) : limits_(limits) {}

    const LiveLimits& limits() const { return limits_; }

    // The number of closings so far. Read before the caller's access is
    // checked and handed to enter(), it refuses a socket whose access was
    // taken away between the check and the upgrade.
    std::uint64_t epoch() const;

    // Registers `sink`: 0, or the refusal's status: 403 (access taken away
    // since `epoch`), 429 (the account or the address at its limit), 503
    // (every socket taken, or too many closings since `epoch` to tell).
    int enter(const LiveKey& key, std::uint64_t epoch, const std::shared_ptr<LiveSink>& sink);
    // The socket ended; called once, on its thread.
    void leave(const LiveSink* sink);

    void push(const std::string& teamId, std::int64_t rev);
    void closeMember(const std::string& teamId, const std::string& userId);
    void closeTeam(const std::string& teamId);
    void closeAccount(const std::string& userId);
    void closeAll(LiveEnd why);

private:
    struct Entry {
        LiveKey key;
        std::weak_ptr<LiveSink> sink;
    };
    // A closing for access lost; an empty field matches any.
    struct Closing {
        std::uint64_t epoch;
        std::string teamId;
        std::string userId;
    };

    void close(const Closing& closing);
    static bool matches(const Closing& closing, const LiveKey& key);

    const LiveLimits limits_;
    mutable std::mutex mutex_;
    std::unordered_map<const LiveSink*, Entry> sockets_;
    std::unordered_map<std::string, std::unordered_set<const LiveSink*>> byTeam_;
    std::unordered_map<std::string, int> perAccount_;
    std::unordered_map<std::string, int> perAddress_;
    std::uint64_t epoch_ = 0;
    std::deque<Closing> recent_;  // the newest closings, for enter()
};

}  // namespace qelvo::server
