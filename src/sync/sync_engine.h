#pragma once
// Keeps the active team's shared records in step with the server, offline
// first. Every change of the store yields its ops (local_changes.h), which
// wait in the team's outbox inside the state, so the save that keeps the
// change keeps them too. While the server answers, the engine holds the
// team's live socket, sends the outbox (oldest first, one request at a time)
// and pulls after every notice; when it does not, work goes on and the
// engine tries again after growing pauses. Refused ops are taken back on
// screen and said in a notice; an overwrite offers to restore what it
// replaced. UI thread only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/api_client.h"
#include "platform/dispatcher.h"
#include "platform/lifetime_guard.h"
#include "platform/subscription.h"
#include "state/store.h"
#include "sync/live_socket.h"
#include "sync/remote_changes.h"
#include "sync/sync_status.h"

namespace qelvo::sync {

// The team to keep in step, the server and the account's token.
struct SyncTarget {
    std::string baseUrl;
    std::string token;
    std::string teamId;
    bool operator==(const SyncTarget&) const = default;
};

// A notice for the user: its text and, for an overwrite, the way back.
struct SyncNotice {
    std::string text;
    bool error = true;
    std::function<void()> restore;  // empty unless the notice offers "恢复"
};

struct SyncOptions {
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds lastRetry{30000};
    std::size_t batchLimit = 1000;  // ops per request
    std::size_t pageLimit = 2000;   // records per pulled page
    // How long a change waits before it is sent (its frame is painted first).
    std::chrono::milliseconds sendAfter{20};
    // How long ops wait unconfirmed before the footer says "正在同步".
    std::chrono::milliseconds sendingShownAfter{1000};
};

class SyncEngine {
public:
    struct Hooks {
        std::function<void(SyncNotice)> notice;
        // The display name of an account id (for "你覆盖了 {name} 刚才的修改").
        std::function<std::string(const std::string& accountId)> nameOf;
        // The server refused the token (401).
        std::function<void()> unauthorized;
    };

    SyncEngine(state::Store& store, platform::Dispatcher& ui, OpenLiveSocket openLive, Hooks hooks,
               SyncOptions options = {});
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // The team to follow; none stops following (guest mode, signed out).
    void follow(std::optional<SyncTarget> target);
    const SyncStatusBoard& board() const { return board_; }

private:
    // The store's recorder: false while a change's ops are held back.
    bool record(const records::AppState& before, records::AppState& next);
    // Makes the ops of the changes held back since an import, in a commit of their own.
    void recordHeld();
    void addOps(const records::AppState& before, records::AppState& next);
    void connect();
    void pump();
    void push();
    void pull();
    void pushed(std::size_t count, const auth::ApiOutcome& outcome);
    void pulled(const auth::ApiOutcome& outcome);
    void settle(const std::vector<RemoteRecord>& reverts, std::size_t confirmed,
                std::optional<std::int64_t> rev, const std::vector<RemoteRecord>& pulled, bool first,
                bool untouched);
    void restoreField(const std::string& kind, const std::string& id, const std::string& field,
                      const nlohmann::json& value);
    void failed(const auth::ApiOutcome& outcome);
    void retryLater();
    void showStatus();
    // Runs `change` on the state as the server's, not as a local change.
    void applyAsServer(std::function<void(records::AppState&)> change);
    const records::TeamSync* team() const;

    state::Store& store_;
    platform::Dispatcher& ui_;
    OpenLiveSocket openLive_;
    Hooks hooks_;
    SyncOptions options_;
    SyncStatusBoard board_;

    std::optional<SyncTarget> target_;
    std::unique_ptr<auth::ApiClient> api_;
    std::unique_ptr<LiveSocket> socket_;
    bool busy_ = false;         // a request is in flight
    std::size_t inFlight_ = 0;  // ops of the outbox in that request
    bool pullWanted_ = true;
    std::int64_t noticed_ = 0;  // the newest revision the live socket told of
    bool pullNext_ = false;     // a pull goes before the next push
    bool offline_ = false;
    bool asServer_ = false;
    // The state before the local changes whose ops are not made yet, and
    // whether the next commit is the one to make them.
    std::optional<records::AppState> held_;
    bool recordDue_ = false;
    std::set<std::string> reported_;  // refusals said since the outbox was last empty
    std::chrono::milliseconds retryDelay_;
    std::optional<platform::TimerId> retry_;
    std::optional<platform::TimerId> recordSoon_;    // the ops of a held change
    std::optional<platform::TimerId> sendSoon_;      // the send after a change
    std::optional<platform::TimerId> sendingShown_;  // until "正在同步" may show
    bool sendingDue_ = false;                        // ops have waited long enough to show it
    std::uint64_t generation_ = 0;                   // bumps on every follow, so old answers are dropped
    platform::LifetimeGuard guard_;
};

}  // namespace qelvo::sync
