#pragma once
// What the live sockets hear: revisions, and the end of someone's access.
// On SQLite (one server) the notices go straight to this server's hub; on
// PostgreSQL they also go through the database (NOTIFY), and a listening
// connection hands every instance's notices to its own hub, so that several
// servers on one database reach each other's sockets.

#include "live_hub.h"
#include "team_notices.h"

#include <memory>
#include <optional>
#include <string>

namespace qelvo::server {

class LiveNotices : public TeamNotices {
public:
    virtual void memberRemoved(const std::string& teamId, const std::string& userId) = 0;
    virtual void teamDeleted(const std::string& teamId) = 0;
    // Deleted, or no longer a system administrator: its sockets close, and
    // the client reconnects to what it may still read.
    virtual void accountRestricted(const std::string& userId) = 0;
};

// One notice as it travels between instances.
struct LiveEvent {
    enum class Kind { Rev, MemberRemoved, TeamDeleted, AccountRestricted } kind = Kind::Rev;
    std::string teamId;
    std::string userId;
    std::int64_t rev = 0;
};

void deliver(LiveHub& hub, const LiveEvent& event);
std::string encodeLiveEvent(const LiveEvent& event);
// Nothing for a text that is no event.
std::optional<LiveEvent> decodeLiveEvent(const std::string& text);

std::unique_ptr<LiveNotices> localNotices(LiveHub& hub);
// Connects and listens before returning; throws std::runtime_error when it
// cannot. The listening connection is reconnected when it drops, and every
// socket of `hub` is then closed (the notices meanwhile are lost: clients
// reconnect and pull).
std::unique_ptr<LiveNotices> postgresNotices(LiveHub& hub, const std::string& connectionString);

}  // namespace qelvo::server
