/*
 * Keeps the open live sockets in maps behind one mutex and turns a new revision or a loss of
 * access into calls on the sockets concerned. A socket goes in through enter(), with an epoch read
 * before its access was checked, and out through leave(). push() and the closing calls collect
 * strong references under the mutex and call the sinks after releasing it. Closings for lost
 * access are numbered and the newest kept, so that enter() can tell what happened since that
 * epoch.
 */
#include "live_hub.h"

#include <vector>

namespace qelvo::server {

namespace {

// Enough for every closing made while a request checks access, on any sane load.
constexpr std::size_t recentClosings = 1024;

// Drops a key whose count reaches zero, so that the map holds no accounts or addresses without a
// socket.
void lower(std::unordered_map<std::string, int>& counts, const std::string& key) {
    const auto it = counts.find(key);
    if (it != counts.end() && --it->second <= 0) counts.erase(it);
}

int count(const std::unordered_map<std::string, int>& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

// Gathered under the hub's mutex and called outside it, so that no socket
// code ever runs under it.
using Targets = std::vector<std::shared_ptr<LiveSink>>;

// A sink already destroyed is skipped; otherwise the reference keeps it alive until it is called.
void hold(Targets& targets, const std::weak_ptr<LiveSink>& sink) {
    if (auto held = sink.lock()) targets.push_back(std::move(held));
}

}  // namespace

std::uint64_t LiveHub::epoch() const {
    std::lock_guard lock(mutex_);
    return epoch_;
}

bool LiveHub::matches(const Closing& closing, const LiveKey& key) {
    return (closing.teamId.empty() || closing.teamId == key.teamId) &&
           (closing.userId.empty() || closing.userId == key.userId);
}

int LiveHub::enter(const LiveKey& key, std::uint64_t epoch, const std::shared_ptr<LiveSink>& sink) {
    std::lock_guard lock(mutex_);
    if (epoch < epoch_) {
        // The closings kept have consecutive numbers. With epoch 5 and epoch_ 8, numbers 6, 7 and
        // 8 must be looked at: a front of 6 or lower will do, while a front of 7 means that 6 was
        // dropped and nobody can tell.
        if (recent_.empty() || recent_.front().epoch > epoch + 1) return 503;
        for (const Closing& closing : recent_)
            if (closing.epoch > epoch && matches(closing, key)) return 403;
    }
    if (static_cast<int>(sockets_.size()) >= limits_.total) return 503;
    if (count(perAccount_, key.userId) >= limits_.perAccount) return 429;
    if (count(perAddress_, key.address) >= limits_.perAddress) return 429;
    // Nothing is changed before this point, so a refusal leaves nothing to undo.
    sockets_.emplace(sink.get(), Entry{key, sink});
    byTeam_[key.teamId].insert(sink.get());
    ++perAccount_[key.userId];
    ++perAddress_[key.address];
    return 0;
}

void LiveHub::leave(const LiveSink* sink) {
    std::lock_guard lock(mutex_);
    const auto it = sockets_.find(sink);
    if (it == sockets_.end()) return;
    // A reference into the entry, which is why the entry itself is erased last.
    const LiveKey& key = it->second.key;
    if (const auto team = byTeam_.find(key.teamId); team != byTeam_.end()) {
        team->second.erase(sink);
        if (team->second.empty()) byTeam_.erase(team);
    }
    lower(perAccount_, key.userId);
    lower(perAddress_, key.address);
    sockets_.erase(it);
}

void LiveHub::push(const std::string& teamId, std::int64_t rev) {
    Targets targets;
    {
        std::lock_guard lock(mutex_);
        const auto team = byTeam_.find(teamId);
        if (team == byTeam_.end()) return;
        for (const LiveSink* sink : team->second) hold(targets, sockets_.at(sink).sink);
    }
    for (const auto& sink : targets) sink->notify(rev);
}

void LiveHub::close(const Closing& closing) {
    Targets targets;
    {
        std::lock_guard lock(mutex_);
        // Numbering and scan share one lock: a socket is either in sockets_ by now and ended
        // below, or enters later and finds this closing in recent_. The caller's epoch is
        // overwritten.
        recent_.push_back(closing);
        recent_.back().epoch = ++epoch_;
        if (recent_.size() > recentClosings) recent_.pop_front();
        for (const auto& [sink, entry] : sockets_)
            if (matches(closing, entry.key)) hold(targets, entry.sink);
    }
    for (const auto& sink : targets) sink->end(LiveEnd::AccessLost);
}

void LiveHub::closeMember(const std::string& teamId, const std::string& userId) {
    close({0, teamId, userId});
}

void LiveHub::closeTeam(const std::string& teamId) { close({0, teamId, {}}); }

void LiveHub::closeAccount(const std::string& userId) { close({0, {}, userId}); }

// Records no closing, so epoch_ stays as it is and new sockets may enter straight after.
void LiveHub::closeAll(LiveEnd why) {
    Targets targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [sink, entry] : sockets_) hold(targets, entry.sink);
    }
    for (const auto& sink : targets) sink->end(why);
}

}  // namespace qelvo::server
