#pragma once
// What the sync engine follows, read from the session and the state: the
// active team of the signed-in account (also while it works offline), none
// for a guest or nobody.

#include <optional>
#include <string>

#include "auth/auth_provider.h"
#include "records/records.h"
#include "sync/sync_engine.h"

namespace qelvo::sync {

std::optional<SyncTarget> syncTarget(const auth::AuthProvider& auth, const records::AppState& state,
                                     const std::string& baseUrl);

// The display name of an account in the directory; the id when unknown.
std::string displayName(const auth::AuthProvider& auth, const std::string& accountId);

}  // namespace qelvo::sync
