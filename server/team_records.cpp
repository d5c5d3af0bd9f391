/*
 * Keeps the shared records of teams in the database and tells what changed after a given revision.
 * readChanges builds a page of the feed, while applyOps judges a request's ops in order against a
 * Batch, which holds records in memory until they are flushed. All that one call of applyOps
 * writes takes one new revision, the team's current one plus one. Numbers of applied ops are
 * stored, so a resent op is answered as a duplicate. The writing functions read the team's
 * revision first and store it last, so the caller has to wrap each in one write transaction.
 */
#include "team_records.h"

#include "contract/contract.h"
#include "lib/text/json_string.h"
#include "state/seed.h"
#include "validation.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace qelvo::server {

namespace field = contract::field;
namespace status = contract::status;

namespace {

// recordFromRow and readChanges pick these columns by position, `rev` being number 7, so the order
// must change in all three places together.
constexpr std::string_view recordColumns = "kind, id, deleted, fields, field_revs, writer, at, rev";

std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Parsing without exceptions: text that is not JSON, or not an object, gives an empty object.
Json objectFrom(const std::string& text) {
    Json json = Json::parse(text, nullptr, false);
    return json.is_object() ? json : Json::object();
}

StoredRecord recordFromRow(const SqlRow& row) {
    StoredRecord record;
    record.kind = sqlText(row[0]);
    record.id = sqlText(row[1]);
    record.deleted = sqlInt(row[2]) != 0;
    record.fields = objectFrom(sqlText(row[3]));
    record.fieldRevs = objectFrom(sqlText(row[4]));
    record.writer = sqlText(row[5]);
    record.at = sqlInt(row[6]);
    record.rev = sqlInt(row[7]);
    return record;
}

// `fields` is the fields object as JSON text, written as it is.
void appendChange(std::string& out, std::string_view kind, std::string_view id, bool deleted,
                  std::string_view fields, std::string_view writer, std::int64_t at, std::int64_t rev) {
    // Writes a key and its colon. In the calls below the comma operator first appends the
    // separating "," to `out` and then passes on the key.
    const auto name = [&out](const char* key) {
        text::appendJsonString(out, key);
        out += ':';
    };
    out += '{';
    name(field::rev);
    out += std::to_string(rev);
    name((out += ',', field::kind));
    text::appendJsonString(out, kind);
    name((out += ',', field::id));
    text::appendJsonString(out, id);
    name((out += ',', field::deleted));
    out += deleted ? "true" : "false";
    name((out += ',', field::fields));
    out += fields;
    name((out += ',', field::by));
    text::appendJsonString(out, writer);
    name((out += ',', field::at));
    out += std::to_string(at);
    out += '}';
}

// Gives 0 for a team that does not exist.
std::int64_t teamRevision(Connection& conn, const std::string& teamId) {
    const auto rows = conn.query("SELECT records_rev FROM teams WHERE id = $1", {teamId});
    return rows.empty() ? 0 : sqlInt(rows[0][0]);
}

// "$first, $first+1, ..." for `count` parameters.
std::string placeholders(std::size_t first, std::size_t count) {
    // placeholders(3, 2) gives "$3, $4"; a count of 0 gives empty text.
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i ? ", $" : "$") + std::to_string(first + i);
    return out;
}

// Statements carrying many rows are cut into pieces of this many rows, well
// under both databases' limits on parameters.
constexpr std::size_t rowsPerStatement = 200;

// The records one request reads and writes. They are read from the database
// at most once, all those the ops name up front (a batch of lines names its
// document a thousand times), and written back together at the end: a batch
// of a hundred ops costs a few statements, not a few hundred.
class Batch {
public:
    Batch(Connection& conn, const std::string& teamId) : conn_(conn), teamId_(teamId) {}

    // Reads at once every record the ops name and the records their links name.
    void prefetch(const std::vector<Op>& ops) {
        std::map<std::string, std::vector<std::string>> wanted;  // kind: ids
        // Notes an id to be read unless it is already in the cache. An id that is not text is
        // passed over here and left to applyOp to refuse.
        const auto want = [&](std::string_view kind, const Json& id) {
            if (id.is_string() && !cache_.count({std::string(kind), id.get<std::string>()}))
                wanted[std::string(kind)].push_back(id.get<std::string>());
        };
        for (const Op& op : ops) {
            if (!op.body.is_object()) continue;
            const sync::Kind* kind = sync::findKind(op.body.value(field::kind, std::string()));
            if (!kind) continue;
            want(kind->name, op.body.value(field::id, Json()));
            const auto set = op.body.find(field::set);
            // applyOp looks up the record a link points to, so that one is fetched along with the
            // op's own.
            if (kind->link && set != op.body.end() && set->is_object())
                want(kind->link->kind, set->value(kind->link->field, Json()));
        }
        for (auto& [kind, ids] : wanted) {
            // Sorting brings equal ids together for unique(), so a document named by a thousand
            // lines is asked for once.
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            // 450 ids make three statements, of 200, 200 and 50.
            for (std::size_t first = 0; first < ids.size(); first += rowsPerStatement) {
                const std::size_t count = std::min(rowsPerStatement, ids.size() - first);
                // Team and kind take $1 and $2, which is why the ids start at $3 below.
                SqlParams params{teamId_, kind};
                for (std::size_t i = 0; i < count; ++i) {
                    params.emplace_back(ids[first + i]);
                    // The empty entry records that the id was looked for, so find() does not query
                    // again for a record that does not exist.
                    cache_[{kind, ids[first + i]}];  // absent unless found below
                }
                for (const auto& row : conn_.query("SELECT " + std::string(recordColumns) +
                                                       " FROM team_records WHERE team_id = $1 AND kind = $2"
                                                       " AND id IN (" +
                                                       placeholders(3, count) + ")",
                                                   params))
                    cache_[{kind, sqlText(row[1])}] = recordFromRow(row);
            }
        }
    }

    // Returns null for a record that does not exist, but does return deleted ones, so callers must
    // check `deleted`. The pointer stays valid while other records are added to the map; a write()
    // of the same record changes what it points to.
    const StoredRecord* find(std::string_view kind, const std::string& id) {
        auto key = std::make_pair(std::string(kind), id);
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            const auto rows =
                conn_.query("SELECT " + std::string(recordColumns) +
                                " FROM team_records WHERE team_id = $1 AND kind = $2 AND id = $3",
                            {teamId_, key.first, id});
            std::optional<StoredRecord> record;
            if (!rows.empty()) record = recordFromRow(rows[0]);
            // An absent record is cached too, as an empty optional.
            it = cache_.emplace(std::move(key), std::move(record)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    // The ids of the live records of `kind` whose `linkField` names `id`.
    std::vector<std::string> linking(std::string_view kind, std::string_view linkField,
                                     const std::string& id) {
        flush();  // the records written so far in this request count too
        std::vector<std::string> ids;
        for (const auto& row : conn_.query(
                 "SELECT id, fields FROM team_records WHERE team_id = $1 AND kind = $2 AND deleted = 0",
                 {teamId_, std::string(kind)})) {
            // The link sits inside the JSON text of `fields`, so every live record of the kind is
            // read and compared here, not in SQL.
            const Json fields = objectFrom(sqlText(row[1]));
            if (const auto it = fields.find(linkField); it != fields.end() && *it == id)
                ids.push_back(sqlText(row[0]));
        }
        return ids;
    }

    // Changes memory only; the database sees the record at the next flush(). Later ops of the same
    // request find the new state through the cache.
    void write(StoredRecord record) {
        auto key = std::make_pair(record.kind, record.id);
        // The key is copied into the set before the next line moves it away.
        dirty_.insert(key);
        cache_[std::move(key)] = std::move(record);
    }

    // Writes every record changed since the last flush.
    void flush() {
        std::vector<const StoredRecord*> records;
        // The pointers lead into `cache_`, which does not change during the flush. Each dirty key
        // has a value, because write() is the only place that adds one and it stores the record as
        // well.
        for (const auto& key : dirty_) records.push_back(&*cache_.at(key));
        dirty_.clear();
        for (std::size_t first = 0; first < records.size(); first += rowsPerStatement) {
            const std::size_t count = std::min(rowsPerStatement, records.size() - first);
            std::string sql =
                "INSERT INTO team_records (team_id, kind, id, fields, field_revs, deleted, writer, at, rev) "
                "VALUES ";
            SqlParams params;
            for (std::size_t i = 0; i < count; ++i) {
                const StoredRecord& record = *records[first + i];
                // Each row takes nine parameters: the first $1 to $9, the second $10 to $18, so a
                // full statement of 200 rows has 1800.
                sql += (i ? ", (" : "(") + placeholders(params.size() + 1, 9) + ")";
                params.insert(params.end(), {teamId_, record.kind, record.id, jsonText(record.fields),
                                             jsonText(record.fieldRevs), std::int64_t{record.deleted ? 1 : 0},
                                             record.writer, record.at, record.rev});
            }
            // Inserts new records and overwrites existing ones in one statement. PostgreSQL
            // refuses to update the same row twice in such a statement; that cannot happen here,
            // as `dirty_` holds each key once.
            conn_.exec(sql +
                           " ON CONFLICT (team_id, kind, id) DO UPDATE SET fields = excluded.fields,"
                           " field_revs = excluded.field_revs, deleted = excluded.deleted,"
                           " writer = excluded.writer, at = excluded.at, rev = excluded.rev",
                       params);
        }
    }

private:
    Connection& conn_;
    // Held by reference, like the connection, so both must outlive the batch.
    const std::string& teamId_;
    // Three states: no entry means not looked up yet, an empty optional means known to be absent,
    // a value is the current record.
    std::map<std::pair<std::string, std::string>, std::optional<StoredRecord>> cache_;
    // A record written several times between two flushes is stored once, in its last state.
    std::set<std::pair<std::string, std::string>> dirty_;
};

// A member of the wrong type counts as missing and gives empty text.
std::string textMember(const Json& body, const char* name) {
    const auto it = body.find(name);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What changed the field last: {rev, by}; rev 0 when unknown.
std::pair<std::int64_t, std::string> lastChange(const StoredRecord& record, const std::string& name) {
    // A field set by insertRecords has an empty `by`: its revision is known but no user stands
    // behind it.
    const auto it = record.fieldRevs.find(name);
    if (it == record.fieldRevs.end() || !it->is_object()) return {0, {}};
    return {it->value(field::rev, std::int64_t{0}), it->value(field::by, std::string())};
}

// What all ops of one request share. `base` comes from the client and is compared with field
// revisions to find changes it had not seen; `wrote` tells applyOps whether the new revision has
// to be stored.
struct OpContext {
    Batch& batch;
    const Writer& writer;
    std::int64_t base;
    std::int64_t rev;  // the revision this request's changes take
    std::int64_t now;
    bool wrote = false;
};

// Marks the record deleted, and with it the records that are parts of it:
// those linking to it under the same module (a project's episodes and their
// stages, a document's lines). Records of another module stay (a document's
// segments belong to the translators).
void deleteWithParts(OpContext& ctx, StoredRecord record, const sync::Kind& kind) {
    // Copied because `record` is moved away before its parts are looked up.
    const std::string id = record.id;
    record.deleted = true;
    // The row itself stays, without its fields, so that the feed can report the deletion to
    // clients that still have the record.
    record.fields = Json::object();
    record.writer = ctx.writer.userId;
    record.at = ctx.now;
    record.rev = ctx.rev;
    // Must come before the search for parts: linking() flushes and then sees live records only, so
    // a record already marked is not found again and the recursion ends even if links form a
    // circle.
    ctx.batch.write(std::move(record));
    ctx.wrote = true;
    for (const sync::Kind& part : sync::kinds()) {
        if (!part.link || part.link->kind != kind.name || part.module != kind.module) continue;
        for (const std::string& partId : ctx.batch.linking(part.name, part.link->field, id))
            if (const StoredRecord* found = ctx.batch.find(part.name, partId))
                deleteWithParts(ctx, *found, part);
    }
}

// Judges one op and, if it is accepted, writes the result to the batch. Every refusal comes before
// the write, so a refused op changes nothing, and most refusals carry the record as it stands. An
// op that would change nothing is answered as applied, with the record's existing revision.
OpResult applyOp(OpContext& ctx, const Op& op) {
    OpResult result{op.number, {}, 0, std::nullopt, nullptr};
    auto refuse = [&](const char* status, const StoredRecord* current) {
        result.status = status;
        if (current) {
            result.record = *current;
            result.rev = current->rev;
        }
        return result;
    };
    const Json& body = op.body;
    if (!body.is_object()) return refuse(status::invalid, nullptr);
    const std::string id = textMember(body, field::id);
    const sync::Kind* kind = sync::findKind(textMember(body, field::kind));
    if (!kind || !isIdText(id)) return refuse(status::invalid, nullptr);
    const StoredRecord* current = ctx.batch.find(kind->name, id);
    // The right needed depends on the module of the record's kind, so the kind has to be known
    // first.
    if ((ctx.writer.rights & contract::moduleBit(kind->module)) == 0)
        return refuse(status::forbidden, current);

    const auto set = body.find(field::set);
    const auto remove = body.find(field::deleteRecord);
    // Only a JSON true counts. A false next to `set` makes a plain change; a false alone is
    // refused below, since then neither is asked for.
    const bool deleting = remove != body.end() && *remove == true;
    if (deleting == (set != body.end())) return refuse(status::invalid, current);  // one of the two
    if (deleting) {
        if (!current) return refuse(status::invalid, nullptr);
        result.status = status::applied;
        result.rev = current->rev;
        // Deleting a deleted record succeeds without a write and answers with the revision the
        // record already has.
        if (current->deleted) return result;
        deleteWithParts(ctx, *current, *kind);
        result.rev = ctx.rev;
        return result;
    }

    // A deleted record cannot be brought back by setting its fields.
    if (!set->is_object() || (current && current->deleted)) return refuse(status::invalid, current);
    // All fields are checked before the first is taken over, so a set applies as a whole or not at
    // all.
    for (const auto& [name, value] : set->items())
        if (kind->fit(name, value) != sync::FieldFit::Fits) return refuse(status::invalid, current);
    StoredRecord next;
    if (current) {
        // Works on a copy: the checks further down can still refuse, and the cached record must
        // then be unchanged.
        next = *current;
    } else {
        next.kind = kind->name;
        next.id = id;
    }
    // A new record counts as a change even when `set` is empty.
    bool changed = !current;
    Json overwrote = Json::object();
    for (const auto& [name, value] : set->items()) {
        const auto old = next.fields.find(name);
        if (old != next.fields.end()) {
            // An equal value keeps the field's earlier revision and writer, so sending it again
            // does not claim the field.
            if (*old == value) continue;
            // Someone else's change the writer had not seen: said, never lost silently.
            const auto [rev, by] = lastChange(next, name);
            // With base 5, a field last set at revision 7 by someone else is reported with its old
            // value, yet the new value still wins. Had it been set at revision 4, the writer had
            // seen it and nothing is reported. Their own changes and fields without a known writer
            // are left out.
            if (rev > ctx.base && !by.empty() && by != ctx.writer.userId)
                overwrote[name] = {{field::value, *old}, {field::by, by}, {field::rev, rev}};
        }
        next.fields[name] = value;
        next.fieldRevs[name] = {{field::rev, ctx.rev}, {field::by, ctx.writer.userId}};
        changed = true;
    }
    // A new record must name its parent, and a changed link is checked again. The parent may have
    // been created by an earlier op of the same request, as find() sees the batch; a deleted one
    // is refused.
    if (kind->link && (!current || set->contains(kind->link->field))) {
        const auto target = next.fields.find(kind->link->field);
        if (target == next.fields.end() || !target->is_string()) return refuse(status::invalid, current);
        const StoredRecord* parent = ctx.batch.find(kind->link->kind, target->get<std::string>());
        if (!parent || parent->deleted) return refuse(status::invalid, current);
    }
    // Judged on the merged fields, not only on those the op sent.
    if (!sync::idFits(*kind, id, next.fields)) return refuse(status::invalid, current);

    result.status = status::applied;
    if (!changed) {
        // `current` is not null here: `changed` starts as true when there is no record.
        result.rev = current->rev;
        return result;
    }
    next.writer = ctx.writer.userId;
    next.at = ctx.now;
    next.rev = result.rev = ctx.rev;
    // Left null when nothing was overwritten, which is how appendResult knows to omit it.
    if (!overwrote.empty()) result.overwrote = std::move(overwrote);
    ctx.batch.write(std::move(next));
    ctx.wrote = true;
    return result;
}

}  // namespace

void appendChange(std::string& out, const StoredRecord& record) {
    appendChange(out, record.kind, record.id, record.deleted, jsonText(record.fields), record.writer,
                 record.at, record.rev);
}

// Builds one page of the changes after revision `after`, oldest first. The caller passes the
// page's `rev` as the next `after`, so a page must not end in the middle of a revision.
ChangePage readChanges(Connection& conn, const std::string& teamId, std::int64_t after, std::int64_t limit) {
    ChangePage page;
    page.rev = teamRevision(conn, teamId);
    // A reader starting from 0 holds no records yet, so deleted ones are left out for it; later
    // reads include them.
    const std::string select = "SELECT " + std::string(recordColumns) +
                               " FROM team_records WHERE team_id = $1 AND rev > $2" +
                               (after == 0 ? " AND deleted = 0" : "");
    // One row more than the limit is asked for, only to learn whether anything follows.
    auto rows = conn.query(select + " ORDER BY rev, kind, id LIMIT $3", {teamId, after, limit + 1});
    if (static_cast<std::int64_t>(rows.size()) > limit) {
        page.more = true;
        // The revision of the first row that did not fit. With limit 3 and revisions 4, 5, 5, 5 it
        // is 5: the page is cut to 4, 5, 5, then both 5s are dropped and `rev` becomes 4. Ending
        // at 5 instead would make the next read skip the last row.
        const std::int64_t cut = sqlInt(rows[static_cast<size_t>(limit)][7]);
        rows.resize(static_cast<size_t>(limit));
        // A page ends with a whole commit, so that `rev` can say where the next begins.
        while (!rows.empty() && sqlInt(rows.back()[7]) == cut) rows.pop_back();
        // The first commit alone is larger than the limit, so it is read in full and the page
        // grows beyond it. `more` stays true even if nothing follows; the next read then comes
        // back empty.
        if (rows.empty()) rows = conn.query(select + " AND rev = $3 ORDER BY kind, id", {teamId, after, cut});
    }
    page.changes = "[";
    for (const auto& row : rows) {
        if (page.changes.size() > 1) page.changes += ',';
        // Uses the stored text of `fields` directly, without parsing it into a StoredRecord and
        // writing it out again.
        appendChange(page.changes, sqlText(row[0]), sqlText(row[1]), sqlInt(row[2]) != 0, sqlText(row[3]),
                     sqlText(row[5]), sqlInt(row[6]), sqlInt(row[7]));
    }
    page.changes += ']';
    // A page with more to come ends at its last row. A final page keeps the team's revision, which
    // can be higher than its last row, for instance when the newest records are deleted ones left
    // out above. If a row is newer than the revision read at the start, the row counts.
    if (!rows.empty() && (page.more || sqlInt(rows.back()[7]) > page.rev)) page.rev = sqlInt(rows.back()[7]);
    return page;
}

// Applies the ops in order and gives one result for each, in the same order. Later ops see what
// earlier ones wrote.
AppliedOps applyOps(Connection& conn, const std::string& teamId, const Writer& writer,
                    const ChangeRequest& request, std::int64_t now) {
    AppliedOps out;
    out.rev = teamRevision(conn, teamId);
    Batch batch(conn, teamId);
    batch.prefetch(request.ops);
    OpContext ctx{batch, writer, request.base, out.rev + 1, now};
    // Op numbers applied before this request, and by it: {op: rev}.
    std::map<std::int64_t, std::int64_t> applied;
    // With no ops minmax_element returns the end, which must not be dereferenced.
    if (!request.ops.empty()) {
        const auto [low, high] =
            std::minmax_element(request.ops.begin(), request.ops.end(),
                                [](const Op& a, const Op& b) { return a.number < b.number; });
        // Asking for the range between the lowest and highest number needs five parameters however
        // many ops there are. It may bring numbers this request does not use, which do no harm in
        // the map.
        for (const auto& row :
             conn.query("SELECT op, rev FROM applied_ops WHERE team_id = $1 AND user_id = $2 AND client = $3"
                        " AND op BETWEEN $4 AND $5",
                        {teamId, writer.userId, request.client, low->number, high->number}))
            applied.emplace(sqlInt(row[0]), sqlInt(row[1]));
    }
    std::vector<std::int64_t> newlyApplied;
    out.results.reserve(request.ops.size());
    for (const Op& op : request.ops) {
        // Also catches a number that appears twice within this request, as the map grows below.
        // The answer carries the revision given when the op was first applied.
        if (const auto before = applied.find(op.number); before != applied.end()) {
            out.results.push_back({op.number, status::duplicate, before->second, std::nullopt, nullptr});
            continue;
        }
        out.results.push_back(applyOp(ctx, op));
        // Only applied ops are remembered, so a refused one can be sent again under the same
        // number and is judged anew.
        if (out.results.back().status == status::applied) {
            applied.emplace(op.number, out.results.back().rev);
            newlyApplied.push_back(op.number);
        }
    }
    // Deletions may have flushed part of the records already; this stores the rest.
    batch.flush();
    for (std::size_t first = 0; first < newlyApplied.size(); first += rowsPerStatement) {
        const std::size_t count = std::min(rowsPerStatement, newlyApplied.size() - first);
        std::string sql = "INSERT INTO applied_ops (team_id, user_id, client, op, rev) VALUES ";
        SqlParams params;
        for (std::size_t i = 0; i < count; ++i) {
            // Five parameters per row, so the second row starts at $6.
            sql += (i ? ", (" : "(") + placeholders(params.size() + 1, 5) + ")";
            const std::int64_t number = newlyApplied[first + i];
            params.insert(params.end(), {teamId, writer.userId, request.client, number, applied.at(number)});
        }
        conn.exec(sql, params);
    }
    // When nothing was written the team keeps its revision and `changed` stays false, so
    // pushChanges notifies nobody.
    if (ctx.wrote) {
        out.rev = ctx.rev;
        out.changed = true;
        conn.exec("UPDATE teams SET records_rev = $2 WHERE id = $1", {teamId, out.rev});
    }
    return out;
}

// Stores the records as given, without the checks of applyOp, and replaces those that already
// exist under the same kind and id. The team's revision goes up by one even for an empty list.
void insertRecords(Connection& conn, const std::string& teamId, const std::vector<sync::WireRecord>& records,
                   std::int64_t now) {
    const std::int64_t rev = teamRevision(conn, teamId) + 1;
    Batch batch(conn, teamId);
    for (const auto& wire : records) {
        StoredRecord record{wire.kind, wire.id, false, wire.fields, Json::object(), {}, now, rev};
        // The empty `by` marks these values as no user's change, so applyOp does not report them
        // as overwritten.
        for (const auto& [name, value] : wire.fields.items())
            record.fieldRevs[name] = {{field::rev, rev}, {field::by, ""}};
        batch.write(std::move(record));
    }
    batch.flush();
    conn.exec("UPDATE teams SET records_rev = $2 WHERE id = $1", {teamId, rev});
}

// Takes only the `qc` and `presets` lists from the seed; everything else of the new team's state
// keeps its default. Each item is copied out and given this team's id before the lists become
// records.
std::vector<sync::WireRecord> newTeamRecords(const std::string& teamId, std::int64_t now) {
    const records::AppState seed = state::buildSeed(now);
    records::AppState team;
    auto qc = seed.qc.toVector();
    for (auto& item : qc) item.teamId = teamId;
    team.qc = records::SharedList(std::move(qc));
    auto presets = seed.presets.toVector();
    for (auto& preset : presets) preset.teamId = teamId;
    team.presets = records::SharedList(std::move(presets));
    return sync::teamRecords(team, teamId);
}

std::vector<sync::WireRecord> builtInTeamRecords(std::int64_t now) {
    // Passes on the whole seed as it is, unlike newTeamRecords, under the fixed id of the built-in
    // team.
    return sync::teamRecords(state::buildSeed(now), contract::builtInTeamId);
}

}  // namespace qelvo::server
