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

// `server`: the first page of the server's feed of the team; `untouched`:
// whether that page is all there is and holds only records the server made
// itself, never written since. Then, when this installation holds records of the team, this
// installation's records replace them: everything here goes up and the
// server's are removed (`replaced`). Otherwise sample records stay out, and
// the server's records are put in as they come.
struct FirstSync : FirstUpload {
    bool replaced = false;
};
FirstSync firstSync(const records::AppState& state, std::string_view teamId,
                    const std::vector<RemoteRecord>& server, bool untouched);

// `serverHolds`: whether the server's feed of the team had any record.
FirstUpload firstUpload(const records::AppState& state, std::string_view teamId, bool serverHolds);

}  // namespace qelvo::sync
