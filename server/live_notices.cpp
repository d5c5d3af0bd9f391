/*
 * Turns notices into calls on a hub, and to and from the JSON text in which they travel between
 * instances. LocalNotices calls the hub directly, while deliver() does the same for a LiveEvent,
 * such as one that decodeLiveEvent() has read back.
 */
#include "live_notices.h"

#include <nlohmann/json.hpp>

namespace qelvo::server {

namespace {

using nlohmann::json;

// Indexed by LiveEvent::Kind in both directions, so the order must follow the enum, and a new kind
// also needs the bound in decodeLiveEvent() raised.
constexpr const char* kindNames[] = {"rev", "member", "team", "account"};

class LocalNotices final : public LiveNotices {
public:
    explicit LocalNotices(LiveHub& hub) : hub_(hub) {}
    void committed(const std::string& teamId, std::int64_t rev) override { hub_.push(teamId, rev); }
    void memberRemoved(const std::string& teamId, const std::string& userId) override {
        hub_.closeMember(teamId, userId);
    }
    void teamDeleted(const std::string& teamId) override { hub_.closeTeam(teamId); }
    void accountRestricted(const std::string& userId) override { hub_.closeAccount(userId); }

private:
    // Not owned: the hub must outlive this object.
    LiveHub& hub_;
};

}  // namespace

void deliver(LiveHub& hub, const LiveEvent& event) {
    switch (event.kind) {
        case LiveEvent::Kind::Rev:
            return hub.push(event.teamId, event.rev);
        case LiveEvent::Kind::MemberRemoved:
            return hub.closeMember(event.teamId, event.userId);
        case LiveEvent::Kind::TeamDeleted:
            return hub.closeTeam(event.teamId);
        case LiveEvent::Kind::AccountRestricted:
            return hub.closeAccount(event.userId);
    }
}

// All four keys are written whatever the kind, with unused ones empty or 0, because
// decodeLiveEvent() refuses a text that lacks one.
std::string encodeLiveEvent(const LiveEvent& event) {
    return json{{"e", kindNames[static_cast<int>(event.kind)]},
                {"t", event.teamId},
                {"u", event.userId},
                {"r", event.rev}}
        .dump();
}

std::optional<LiveEvent> decodeLiveEvent(const std::string& text) {
    // With exceptions off, bad JSON gives a discarded value, which is no object and so fails the
    // check below.
    const json j = json::parse(text, nullptr, false);
    const auto isText = [&j](const char* key) { return j.contains(key) && j.at(key).is_string(); };
    if (!j.is_object() || !isText("e") || !isText("t") || !isText("u") || !j.contains("r") ||
        !j.at("r").is_number_integer())
        return std::nullopt;
    const std::string kind = j.at("e");
    for (int i = 0; i < 4; ++i)
        if (kind == kindNames[i])
            return LiveEvent{static_cast<LiveEvent::Kind>(i), j.at("t"), j.at("u"), j.at("r")};
    return std::nullopt;
}

std::unique_ptr<LiveNotices> localNotices(LiveHub& hub) { return std::make_unique<LocalNotices>(hub); }

}  // namespace qelvo::server
