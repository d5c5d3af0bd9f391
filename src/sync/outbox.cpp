/*
 * Queues a team's changes as numbered ops, merging them into ops still waiting, tells which fields
 * and removals are pending, and sizes the next batch. Ops in flight sit at the front and are not
 * altered.
 */
#include "sync/outbox.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace qelvo::sync {

using records::SyncOp;
using Json = nlohmann::json;

namespace {

// The line break keeps kind "a" with id "bc" apart from "ab" with "c".
std::string recordKey(const std::string& kind, const std::string& id) { return kind + '\n' + id; }

}  // namespace

void addToOutbox(records::TeamSync& team, std::vector<Change> changes, std::size_t inFlight) {
    // The newest waiting op of each record, looked up by record: an import
    // adds ten thousand changes at once.
    std::unordered_map<std::string, std::size_t> waiting;
    // Later ops overwrite earlier entries, so the newest wins. Indexes are kept because appending
    // may move the ops.
    for (std::size_t i = std::min(inFlight, team.outbox.size()); i < team.outbox.size(); ++i)
        waiting[recordKey(team.outbox[i].kind, team.outbox[i].id)] = i;
    for (Change& change : changes) {
        std::string key = recordKey(change.kind, change.id);
        auto found = waiting.find(key);
        SyncOp* op = found != waiting.end() ? &team.outbox[found->second] : nullptr;
        // The op keeps its place, number and base, and drops its fields.
        if (op && change.remove) {
            op->remove = true;
            op->set.clear();
            continue;
        }
        if (op && !op->remove) {
            // Newer values win per field: a=1, b=2 updated with b=3 gives a=1, b=3.
            Json set = Json::parse(op->set);
            set.update(change.set);
            op->set = set.dump();
            continue;
        }
        // A change after a waiting removal also lands here, so the removal still goes out first.
        waiting[std::move(key)] = team.outbox.size();
        team.outbox.push_back(SyncOp{team.nextOp++, std::move(change.kind), std::move(change.id),
                                     change.remove ? std::string() : change.set.dump(), change.remove,
                                     team.rev});
    }
}

Pending pendingOf(const std::vector<SyncOp>& outbox, const std::set<RecordKey>& about) {
    Pending pending;
    if (about.empty()) return pending;
    for (const SyncOp& op : outbox) {
        auto key = std::make_pair(op.kind, op.id);
        if (!about.count(key)) continue;
        // A removal has no text to parse.
        if (op.remove) {
            pending.removed.insert(key);
            continue;
        }
        auto& fields = pending.fields[key];
        const Json set = Json::parse(op.set);
        for (const auto& [name, value] : set.items()) fields.insert(name);
    }
    return pending;
}

// Bases 5, 5, 6 give 2 under a limit of 10; an empty outbox gives 0.
std::size_t nextBatch(const std::vector<SyncOp>& outbox, std::size_t limit) {
    std::size_t n = 0;
    while (n < outbox.size() && n < limit && outbox[n].base == outbox.front().base) ++n;
    return n;
}

}  // namespace qelvo::sync
