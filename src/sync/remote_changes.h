#pragma once
// Puts records received from the server (a pulled page, or the server's
// form of a refused op) into the state. A field that a waiting op of this
// installation sets, or a record it removes, stays as it is on screen: the
// op will reach the server after the change pulled, and its answer decides.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/records.h"
#include "sync/outbox.h"

namespace qelvo::sync {

struct RemoteRecord {
    std::string kind;
    std::string id;
    bool deleted = false;
    nlohmann::json fields = nlohmann::json::object();  // its whole form
};

// The records of one page of the change feed (`changes`); those that are
// not objects with a kind and an id are left out.
std::vector<RemoteRecord> remoteRecords(const nlohmann::json& changes);

// The records named, and the documents their lines belong to, to ask the
// outbox about.
std::set<RecordKey> recordKeys(const std::vector<RemoteRecord>& records);

// `state` with `records` of team `teamId` put in. A record whose fields do
// not fit its kind is left out.
void applyRemote(records::AppState& state, std::string_view teamId, const std::vector<RemoteRecord>& records,
                 const Pending& pending);

}  // namespace qelvo::sync
