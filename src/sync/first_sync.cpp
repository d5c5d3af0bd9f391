/*
 * Sorts what this installation holds of a team into records to send and sample records to drop,
 * telling samples by content since ids differ between seeds. When the server's page is untouched
 * and there is something here, the whole local set goes up behind removals of the server's other
 * records.
 */
#include "sync/first_sync.h"

#include <algorithm>
#include <set>
#include <string>

#include "contract/contract.h"
#include "state/seed.h"
#include "state/team.h"
#include "sync/kinds.h"

namespace qelvo::sync {

namespace field = contract::field;

namespace {

// A record's form without what differs between two builds of the seed: ids,
// links, times and places.
std::string signature(const WireRecord& record) {
    // Works on a copy, as the caller still uploads the full fields.
    nlohmann::json fields = record.fields;
    for (const char* name :
         {field::projectId, field::episodeId, field::documentId, field::order, field::createdAt})
        fields.erase(name);
    // Object keys are dumped in sorted order, so equal content gives equal text.
    return record.kind + "\n" + fields.dump();
}

const std::set<std::string>& sampleSignatures() {
    static const std::set<std::string> all = [] {
        std::set<std::string> out;
        for (const WireRecord& record : teamRecords(state::buildSeed(0), state::builtInTeamId))
            out.insert(signature(record));
        return out;
    }();
    return all;
}

}  // namespace

FirstUpload firstUpload(const records::AppState& state, std::string_view teamId, bool serverHolds) {
    FirstUpload out;
    for (WireRecord& record : teamRecords(state, teamId)) {
        // One edited field changes the signature, so an edited sample is uploaded. The seed is not
        // built when the server holds nothing.
        if (serverHolds && sampleSignatures().count(signature(record))) {
            out.dropped.push_back({record.kind, record.id, true});
            continue;
        }
        out.upload.push_back({std::move(record.kind), std::move(record.id), std::move(record.fields), false});
    }
    return out;
}

FirstSync firstSync(const records::AppState& state, std::string_view teamId,
                    const std::vector<RemoteRecord>& server, bool untouched) {
    FirstSync out;
    if (!untouched) {
        // Fills only the base part; `replaced` stays false.
        static_cast<FirstUpload&>(out) = firstUpload(state, teamId, !server.empty());
        return out;
    }
    // Passing false keeps the samples in the upload too.
    static_cast<FirstUpload&>(out) = firstUpload(state, teamId, false);
    if (out.upload.empty()) return out;  // nothing here: the server's records come in
    out.replaced = true;
    std::set<std::pair<std::string, std::string>> mine;
    for (const Change& change : out.upload) mine.emplace(change.kind, change.id);
    std::vector<Change> removals;
    // A record held on both sides under the same kind and id is not removed: its upload covers it.
    for (const RemoteRecord& record : server)
        if (!record.deleted && !mine.count({record.kind, record.id}))
            removals.push_back({record.kind, record.id, nlohmann::json::object(), true});
    out.upload.insert(out.upload.begin(), removals.begin(), removals.end());
    return out;
}

}  // namespace qelvo::sync
