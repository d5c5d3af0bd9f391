#pragma once
// An installation's first sync with a team: what of the team's records made
// here goes to the server. The sample records of a fresh installation never
// go into a team the server already holds (they are taken off the screen
// instead); anything made or edited here does.

#include <string_view>
#include <vector>

#include "records/records.h"
#include "sync/local_changes.h"
#include "sync/remote_changes.h"

namespace qelvo::sync {

struct FirstUpload {
    std::vector<Change> upload;         // every field of each record to send
    std::vector<RemoteRecord> dropped;  // sample records to remove here (as deleted records)
};

// `serverHolds`: whether the server's feed of the team had any record.
FirstUpload firstUpload(const records::AppState& state, std::string_view teamId, bool serverHolds);

}  // namespace qelvo::sync
