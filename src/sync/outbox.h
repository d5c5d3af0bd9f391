#pragma once
// A team's outbox: the ops not yet confirmed by the server, oldest first.
// The first `inFlight` ops are in a request; a change of a record that has
// a waiting op (not in flight) merges into it, so a burst of typing in one
// line sends one op.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records/records.h"
#include "sync/local_changes.h"

namespace qelvo::sync {

// Adds `changes`, made against team revision `base`, to `team`'s outbox.
void addToOutbox(records::TeamSync& team, std::vector<Change> changes, std::size_t inFlight);

using RecordKey = std::pair<std::string, std::string>;  // (kind, id)

// The fields that the ops of the outbox set on each record, and the records
// they remove: what a pulled change must not undo on screen.
struct Pending {
    std::set<RecordKey> removed;
    std::map<RecordKey, std::set<std::string>> fields;
};
// Only for the records in `about`: an import leaves ten thousand ops
// waiting, and an answer to a push names none of them.
Pending pendingOf(const std::vector<records::SyncOp>& outbox, const std::set<RecordKey>& about);

// The first ops of the outbox that go in one request: those made against
// the same revision as the first, at most `limit`.
std::size_t nextBatch(const std::vector<records::SyncOp>& outbox, std::size_t limit);

}  // namespace qelvo::sync
