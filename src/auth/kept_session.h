#pragma once
// The last signed-in account and its directory, kept on this machine sealed
// under the device key beside the work state, so that a start without the
// server can open that account's work offline.

#include "records.h"
#include "state/cipher.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::auth {

inline constexpr const char* keptSessionKey = "qelvo.session.v1";

struct KeptSession {
    User user;
    std::vector<User> users;
    std::vector<Team> teams;

    bool operator==(const KeptSession&) const = default;
};

// Nothing only if the cipher failed.
std::optional<std::string> sealKeptSession(const KeptSession& kept, const state::DeviceKey& key);

// Nothing when `sealed` does not open with `key` or holds no account.
std::optional<KeptSession> openKeptSession(std::string_view sealed, const state::DeviceKey& key);

}  // namespace qelvo::auth
