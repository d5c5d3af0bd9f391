#include "sync/outbox.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace qelvo::sync {

using records::SyncOp;
using Json = nlohmann::json;

namespace {

std::string recordKey(const std::string& kind, const std::string& id) { return kind + '\n' + id; }

// Collects the names of an object's own fields while the parser reads it,
// building none of the values.
class FieldNames final : public nlohmann::json_sax<Json> {
public:
    explicit FieldNames(std::set<std::string>& names) : names_(names) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++depth_, true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_, true; }
    bool end_array() override { return --depth_, true; }
    bool key(string_t& name) override {
        if (depth_ == 1) names_.insert(std::move(name));
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    std::set<std::string>& names_;
    int depth_ = 0;
};

}  // namespace

void addToOutbox(records::TeamSync& team, std::vector<Change> changes, std::size_t inFlight) {
    // The newest waiting op of each record, looked up by record: an import
    // adds ten thousand changes at once.
    std::unordered_map<std::string, std::size_t> waiting;
    for (std::size_t i = std::min(inFlight, team.outbox.size()); i < team.outbox.size(); ++i)
        waiting[recordKey(team.outbox[i].kind, team.outbox[i].id)] = i;
    for (Change& change : changes) {
        std::string key = recordKey(change.kind, change.id);
        auto found = waiting.find(key);
        SyncOp* op = found != waiting.end() ? &team.outbox[found->second] : nullptr;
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
        if (op.remove) {
            pending.removed.insert(key);
            continue;
        }
        FieldNames names(pending.fields[key]);
        Json::sax_parse(op.set, &names);
    }
    return pending;
}

std::size_t nextBatch(const std::vector<SyncOp>& outbox, std::size_t limit) {
    std::size_t n = 0;
    while (n < outbox.size() && n < limit && outbox[n].base == outbox.front().base) ++n;
    return n;
}

}  // namespace qelvo::sync
