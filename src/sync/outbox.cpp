#include "sync/outbox.h"

#include <map>

namespace qelvo::sync {

using records::SyncOp;
using Json = nlohmann::json;

namespace {

// The waiting op of the record, when there is one.
SyncOp* waitingOp(std::vector<SyncOp>& outbox, std::size_t inFlight, const Change& change) {
    for (std::size_t i = outbox.size(); i > inFlight; --i) {
        SyncOp& op = outbox[i - 1];
        if (op.id == change.id && op.kind == change.kind) return &op;
    }
    return nullptr;
}

}  // namespace

void addToOutbox(records::TeamSync& team, std::vector<Change> changes, std::size_t inFlight) {
    for (Change& change : changes) {
        SyncOp* op = waitingOp(team.outbox, inFlight, change);
        if (op && change.remove) {
            op->remove = true;
            op->set.clear();
            continue;
        }
        if (op && !op->remove) {
            Json set = Json::parse(op->set);
            set.update(change.set);
            op->set = set.dump();
            continue;
        }
        team.outbox.push_back(SyncOp{team.nextOp++, std::move(change.kind), std::move(change.id),
                                     change.remove ? std::string() : change.set.dump(), change.remove,
                                     team.rev});
    }
}

Pending pendingOf(const std::vector<SyncOp>& outbox) {
    Pending pending;
    for (const SyncOp& op : outbox) {
        auto key = std::make_pair(op.kind, op.id);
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

std::size_t nextBatch(const std::vector<SyncOp>& outbox, std::size_t limit) {
    std::size_t n = 0;
    while (n < outbox.size() && n < limit && outbox[n].base == outbox.front().base) ++n;
    return n;
}

}  // namespace qelvo::sync
