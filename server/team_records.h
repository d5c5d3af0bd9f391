#pragma once
// A team's shared records in the database: the change feed, the change
// request and the records a team starts with. Every function runs inside the
// caller's transaction; writes need the write transaction, whose lock also
// makes the team's revisions follow commit order.

#include "database.h"

#include "sync/kinds.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qelvo::server {

using Json = nlohmann::json;

// One record as stored, in its current form.
struct StoredRecord {
    std::string kind;
    std::string id;
    bool deleted = false;
    Json fields = Json::object();     // empty once deleted
    Json fieldRevs = Json::object();  // {field: {"rev": R, "by": USER}}
    std::string writer;               // the account of the last change; "" for the server's own records
    std::int64_t at = 0;
    std::int64_t rev = 0;
};

// Appends the form the feed and the results carry, {rev, kind, id, deleted,
// fields, by, at}, as JSON text.
void appendChange(std::string& out, const StoredRecord& record);

struct ChangePage {
    std::int64_t rev = 0;  // where the next page starts (the team's revision on the last page)
    bool more = false;
    // A JSON array of changes, written from the stored text: a first pull
    // can hold a 20,000-line document, and reading each record's fields
    // into a tree only to write them out again cost most of it.
    std::string changes;
};

// The records changed after revision `after`, in revision order, at most
// `limit` of them unless one commit changed more (a page holds whole
// commits). `after` 0 gives the live records only.
ChangePage readChanges(Connection& conn, const std::string& teamId, std::int64_t after, std::int64_t limit);

// One operation of a change request: its number and its body as sent.
struct Op {
    std::int64_t number = 0;
    Json body;
};

struct ChangeRequest {
    std::string client;
    std::int64_t base = 0;
    std::vector<Op> ops;
};

// Who writes: the account and the module rights it holds at this moment.
struct Writer {
    std::string userId;
    std::uint32_t rights = 0;
};

struct OpResult {
    std::int64_t op = 0;
    std::string status;  // contract::status
    std::int64_t rev = 0;
    std::optional<StoredRecord> record;  // the server's form after a refusal
    Json overwrote;                      // null, or {field: {value, by, rev}}
};

struct AppliedOps {
    std::int64_t rev = 0;  // the team's revision after the request
    bool changed = false;  // whether the request took a new revision
    std::vector<OpResult> results;
};

// Applies the ops in order, each at most once per (account, client, op
// number). Every record the request changes takes the team's next revision.
AppliedOps applyOps(Connection& conn, const std::string& teamId, const Writer& writer,
                    const ChangeRequest& request, std::int64_t now);

// Writes `records` as the server's own, under the team's next revision.
void insertRecords(Connection& conn, const std::string& teamId, const std::vector<sync::WireRecord>& records,
                   std::int64_t now);

// What a new team starts with: the QC checklist and the default encode
// preset of the seed.
std::vector<sync::WireRecord> newTeamRecords(const std::string& teamId, std::int64_t now);
// What the built-in team of a new server starts with: the whole seed.
std::vector<sync::WireRecord> builtInTeamRecords(std::int64_t now);

}  // namespace qelvo::server
