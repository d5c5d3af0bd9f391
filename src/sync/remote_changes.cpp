/*
 * Merges server records into the local state without disturbing what waiting ops still decide.
 * remoteRecords turns a page's JSON into records, recordKeys names what to ask the outbox about,
 * and applyRemote takes the records together with the Pending found that way. It groups them by
 * kind: projects go in before their episodes and episodes before their stages, a document is
 * handled together with its lines, and the flat lists share one template. Fields set by waiting
 * ops are stripped before a shown record is updated.
 */
#include "sync/remote_changes.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "records/field_changes.h"
#include "sync/kinds.h"
#include "sync/shapes.h"

namespace qelvo::sync {

using namespace records;
using Json = nlohmann::json;
namespace field = contract::field;
namespace kindName = contract::kind;

namespace {

// The fields of `record` that may be put on screen: those no waiting op sets.
Json unpendingFields(const RemoteRecord& record, const Pending& pending) {
    // Keys are (kind, id), so records of two kinds with equal ids do not shield each other. If a
    // waiting op sets `a`, a pulled {a, b} yields {b}: the other field still comes through.
    auto it = pending.fields.find({record.kind, record.id});
    if (it == pending.fields.end()) return record.fields;
    Json fields = record.fields;
    for (const std::string& name : it->second) fields.erase(name);
    return fields;
}

bool removedHere(const RemoteRecord& record, const Pending& pending) {
    return pending.removed.count({record.kind, record.id}) > 0;
}

std::string linkOf(const RemoteRecord& record, std::string_view name) {
    auto it = record.fields.find(std::string(name));
    return it != record.fields.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<double> orderOf(const RemoteRecord& record) {
    auto it = record.fields.find(field::order);
    if (it == record.fields.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A flat list of team records: each record is updated, added or removed by id.
template <const auto& S>
void applyList(SharedList<ShapeRecord<S>>& list, std::string_view teamId,
               const std::vector<const RemoteRecord*>& got, const Pending& pending) {
    using R = ShapeRecord<S>;
    if (got.empty()) return;
    // Maps ids to positions for this team's rows only, so a row of another team with the same id
    // is neither updated nor removed.
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].teamId == teamId) at.emplace(list[i].id, i);
    // Deletions wait until after the loop: erasing during it would shift the rows and make the
    // positions in `at` wrong.
    std::set<std::string> gone;
    for (const RemoteRecord* record : got) {
        if (removedHere(*record, pending)) continue;
        auto it = at.find(record->id);
        if (record->deleted) {
            if (it != at.end()) gone.insert(record->id);
            continue;
        }
        // Works on a copy, so fields the record lacks, and those stripped as pending, keep their
        // shown values. A new row gets its id and team here, because the shapes hide both from
        // setShapeFields.
        R next{};
        if (it != at.end()) {
            next = list[it->second];
        } else {
            next.id = record->id;
            next.teamId = std::string(teamId);
        }
        if (!setShapeFields<S>(unpendingFields(*record, pending), next)) continue;
        if (it != at.end()) {
            // An echo of what is shown keeps its pointer: nothing is drawn again.
            if (!sameRecord(next, list[it->second])) list.set(it->second, std::move(next));
        } else {
            // Indexed before the push, while size() is still the new row's position; a second
            // record with this id then updates the row instead of adding a twin.
            at.emplace(record->id, list.size());
            list.push_back(std::move(next));
        }
    }
    if (!gone.empty()) list.eraseIf([&](const R& r) { return r.teamId == teamId && gone.count(r.id) > 0; });
}

// `*episode` points into the project's vector and is good until that vector grows or shrinks. It
// is left untouched when nothing is found, so callers set it to null first.
Project* projectHolding(std::vector<Project>& projects, std::string_view episodeId, Episode** episode) {
    for (Project& project : projects)
        for (Episode& e : project.episodes)
            if (e.id == episodeId) {
                *episode = &e;
                return &project;
            }
    return nullptr;
}

// A deletion erases by id wherever the episode sits, a known episode is updated in place, and an
// unknown one goes into the project its link names. The shape leaves link and order aside, so an
// update does not move the episode.
void applyEpisode(std::vector<Project>& projects, const RemoteRecord& record, const Pending& pending) {
    Episode* episode = nullptr;
    Project* project = projectHolding(projects, record.id, &episode);
    if (record.deleted) {
        if (project) std::erase_if(project->episodes, [&](const Episode& e) { return e.id == record.id; });
        return;
    }
    if (episode) {
        setShapeFields<episodeShape>(unpendingFields(record, pending), *episode);
        return;
    }
    const std::string parent = linkOf(record, field::projectId);
    auto owner =
        std::find_if(projects.begin(), projects.end(), [&](const Project& p) { return p.id == parent; });
    if (owner == projects.end()) return;
    Episode added;
    added.id = record.id;
    if (!setShapeFields<episodeShape>(record.fields, added)) return;
    const double order = orderOf(record).value_or(std::numeric_limits<double>::max());
    const std::size_t place =
        std::min(owner->episodes.size(), static_cast<std::size_t>(std::max(0.0, order)));
    owner->episodes.insert(owner->episodes.begin() + static_cast<std::ptrdiff_t>(place), std::move(added));
}

void applyStage(std::vector<Project>& projects, const RemoteRecord& record, const Pending& pending) {
    // The id joins the episode's id and the role's key with a colon. The split is at the last one,
    // so "a:b:mix" gives episode "a:b" and key "mix"; an id without a colon is ignored.
    const std::size_t colon = record.id.rfind(':');
    if (colon == std::string::npos) return;
    const std::string episodeId = record.id.substr(0, colon), key = record.id.substr(colon + 1);
    Episode* episode = nullptr;
    if (!projectHolding(projects, episodeId, &episode)) return;
    auto role = std::find_if(episode->roles.begin(), episode->roles.end(),
                             [&](const StageRole& r) { return r.key == key; });
    if (record.deleted) {
        if (role != episode->roles.end()) episode->roles.erase(role);
        return;
    }
    if (role != episode->roles.end()) {
        setShapeFields<stageShape>(unpendingFields(record, pending), *role);
        return;
    }
    StageRole added;
    if (setShapeFields<stageShape>(record.fields, added)) episode->roles.push_back(std::move(added));
}

void applyProjects(AppState& state, std::string_view teamId, const std::vector<const RemoteRecord*>& projects,
                   const std::vector<const RemoteRecord*>& children, const Pending& pending) {
    applyList<projectShape>(state.projects, teamId, projects, pending);
    if (children.empty()) return;
    // Children are edited in plain copies, since nested episodes and roles change in place while
    // the shared list is written by whole elements.
    std::vector<Project> team;
    for (const Project& project : state.projects)
        if (project.teamId == teamId) team.push_back(project);
    for (const RemoteRecord* record : children) {
        if (removedHere(*record, pending)) continue;
        if (record->kind == kindName::episode)
            applyEpisode(team, *record, pending);
        else
            applyStage(team, *record, pending);
    }
    // Changes to children neither add, remove nor reorder projects, so the nth copy still belongs
    // to the team's nth project. Adding or dropping one above would put `next` out of step.
    for (std::size_t i = 0, next = 0; i < state.projects.size(); ++i)
        if (state.projects[i].teamId == teamId) state.projects.set(i, std::move(team[next++]));
}

// Whether two versions of a document agree but for their lines.
bool sameDocumentFields(SubtitleDoc a, SubtitleDoc b) {
    a.events = {};
    b.events = {};
    return sameRecord(a, b);
}

// The index of team `teamId`'s document in the list, when it has one.
std::optional<std::size_t> documentAt(const SharedList<SubtitleDoc>& docs, std::string_view teamId) {
    for (std::size_t i = 0; i < docs.size(); ++i)
        if (docs[i].teamId == teamId) return i;
    return std::nullopt;
}

// Makes document `id` the team's (a new, empty one when it was another).
SubtitleDoc teamDocumentNamed(const AppState& state, std::string_view teamId, const std::string& id) {
    // Both team and id must match. Another id yields a blank document, and storing that with
    // putDocument replaces the former one along with its lines.
    if (auto at = documentAt(state.subtitles, teamId); at && state.subtitles[*at].id == id)
        return state.subtitles[*at];
    SubtitleDoc doc;
    doc.id = id;
    doc.teamId = std::string(teamId);
    doc.format = "srt";
    return doc;
}

void putDocument(AppState& state, std::string_view teamId, std::optional<SubtitleDoc> doc) {
    auto at = documentAt(state.subtitles, teamId);
    if (at && doc)
        state.subtitles.set(*at, std::move(*doc));
    else if (at)
        state.subtitles.erase(*at);
    else if (doc)
        state.subtitles.push_back(std::move(*doc));
}

// False when nothing changed (the document keeps its lines' list).
bool applyLines(SubtitleDoc& doc, const std::vector<const RemoteRecord*>& lines, const Pending& pending) {
    // The vector holds shared pointers to const lines: an edited line gets a new pointer while its
    // neighbours keep theirs.
    std::vector<SharedList<SubtitleEvent>::Row> rows = doc.events.allRows();
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < rows.size(); ++i) at.emplace(rows[i]->id, i);
    std::set<std::string> gone;
    bool resort = false, changed = false;
    for (const RemoteRecord* record : lines) {
        // An update must link to this document; a deletion is matched by id alone, as it may carry
        // no fields.
        if (removedHere(*record, pending) ||
            (!record->deleted && linkOf(*record, field::documentId) != doc.id))
            continue;
        auto it = at.find(record->id);
        if (record->deleted) {
            if (it != at.end()) gone.insert(record->id);
            continue;
        }
        SubtitleEvent next = it != at.end() ? *rows[it->second] : SubtitleEvent{};
        next.id = record->id;
        const std::optional<double> was = next.order;
        if (!setShapeFields<lineShape>(unpendingFields(*record, pending), next)) continue;
        // An echo must not count as a change, or the whole line list would be replaced for
        // nothing.
        if (it != at.end() && sameRecord(next, *rows[it->second])) continue;
        changed = true;
        auto row = std::make_shared<const SubtitleEvent>(std::move(next));
        // A sort is needed when a known line's order changed or a new line does not belong last.
        // After orders 1, 2, 3 a new 4 needs none; a new 2.5 does, and so does a missing order on
        // either side.
        if (it != at.end()) {
            resort = resort || row->order != was;
            rows[it->second] = std::move(row);
        } else {
            // Pages come in order: a new line usually goes last.
            resort = resort || (!rows.empty() &&
                                (!rows.back()->order || !row->order || *row->order < *rows.back()->order));
            at.emplace(record->id, rows.size());
            rows.push_back(std::move(row));
        }
    }
    if (!changed && gone.empty()) return false;
    if (!gone.empty()) std::erase_if(rows, [&](const auto& row) { return gone.count(row->id) > 0; });
    if (resort)
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            // Lines without an order compare as infinity and go last; the stable sort keeps their
            // sequence among themselves.
            const double inf = std::numeric_limits<double>::infinity();
            return a->order.value_or(inf) < b->order.value_or(inf);
        });
    doc.events.assign(std::move(rows));
    return true;
}

void applyDocument(AppState& state, std::string_view teamId,
                   const std::vector<const RemoteRecord*>& documents, std::vector<const RemoteRecord*> lines,
                   const Pending& pending) {
    // Lines of a document removed here (replaced by an import whose ops
    // wait) would bring it back over the new one: the removal wins, as it
    // will on the server.
    std::erase_if(lines, [&](const RemoteRecord* record) {
        // Deletions stay in, since they cannot bring a document back. The lookup works because
        // recordKeys also asks about the document of each line that is not deleted.
        return !record->deleted &&
               pending.removed.count({std::string(kindName::document), linkOf(*record, field::documentId)});
    });
    for (const RemoteRecord* record : documents) {
        if (removedHere(*record, pending)) continue;
        auto at = documentAt(state.subtitles, teamId);
        if (record->deleted) {
            // A late deletion of a former document must not erase the one that replaced it.
            if (at && state.subtitles[*at].id == record->id) putDocument(state, teamId, std::nullopt);
            continue;
        }
        // `doc` is a copy, so a record that does not fit leaves the shown document as it was.
        SubtitleDoc doc = teamDocumentNamed(state, teamId, record->id);
        const bool known = at && state.subtitles[*at].id == record->id;
        if (setShapeFields<documentShape>(unpendingFields(*record, pending), doc) &&
            (!known || !sameDocumentFields(doc, state.subtitles[*at])))
            putDocument(state, teamId, std::move(doc));
    }
    if (lines.empty()) return;
    // Lines may come before their document (the feed lists each record at
    // its latest change): they make it the team's document.
    std::string documentId;
    // The last line that is not deleted decides, and applyLines skips lines linked elsewhere: with
    // links d1, d1, d2 the team's document becomes d2.
    for (const RemoteRecord* record : lines)
        if (!record->deleted) documentId = linkOf(*record, field::documentId);
    // A page with deletions alone names no document, so they apply to the present one, if any.
    if (documentId.empty()) {
        auto at = documentAt(state.subtitles, teamId);
        if (!at) return;
        documentId = state.subtitles[*at].id;
    }
    auto at = documentAt(state.subtitles, teamId);
    SubtitleDoc doc = teamDocumentNamed(state, teamId, documentId);
    const bool known = at && state.subtitles[*at].id == documentId;
    // applyLines stands first so that it also runs for a document not yet stored; that one is
    // stored even when no line fitted.
    if (applyLines(doc, lines, pending) || !known) putDocument(state, teamId, std::move(doc));
}

}  // namespace

std::vector<RemoteRecord> remoteRecords(const Json& changes) {
    std::vector<RemoteRecord> out;
    if (!changes.is_array()) return out;
    out.reserve(changes.size());
    for (const Json& change : changes) {
        if (!change.is_object()) continue;
        auto kind = change.find(field::kind);
        auto id = change.find("id");
        if (kind == change.end() || !kind->is_string() || id == change.end() || !id->is_string()) continue;
        RemoteRecord record{kind->get<std::string>(), id->get<std::string>()};
        record.deleted = change.value(field::deleted, false);
        if (auto fields = change.find(field::fields); fields != change.end() && fields->is_object())
            record.fields = *fields;
        out.push_back(std::move(record));
    }
    return out;
}

std::set<RecordKey> recordKeys(const std::vector<RemoteRecord>& records) {
    std::set<RecordKey> keys;
    for (const RemoteRecord& record : records) {
        keys.emplace(record.kind, record.id);
        // A line brings its document's key along, so that Pending can tell applyDocument whether
        // that document's removal is waiting. Line l1 of d1 gives the keys (line, l1) and
        // (document, d1).
        if (record.kind == kindName::line && !record.deleted)
            keys.emplace(kindName::document, linkOf(record, field::documentId));
    }
    return keys;
}

void applyRemote(AppState& state, std::string_view teamId, const std::vector<RemoteRecord>& records,
                 const Pending& pending) {
    // The groups hold pointers into `records`, which outlives this call, and keep the feed's order
    // within a kind.
    std::map<std::string, std::vector<const RemoteRecord*>, std::less<>> byKind;
    for (const RemoteRecord& record : records) byKind[record.kind].push_back(&record);
    auto of = [&](std::string_view kind) -> const std::vector<const RemoteRecord*>& {
        static const std::vector<const RemoteRecord*> none;
        auto it = byKind.find(kind);
        return it == byKind.end() ? none : it->second;
    };
    std::vector<const RemoteRecord*> children = of(kindName::episode);
    children.insert(children.end(), of(kindName::stage).begin(), of(kindName::stage).end());
    // Episodes before stages, each in feed order.
    applyProjects(state, teamId, of(kindName::project), children, pending);
    applyDocument(state, teamId, of(kindName::document), of(kindName::line), pending);
    applyList<segmentShape>(state.segments, teamId, of(kindName::segment), pending);
    // Segments come in the feed's order; they are shown in the document's.
    const auto byIndex = [](const Segment& a, const Segment& b) { return a.index < b.index; };
    // Checked first, so that a list already in order is not rewritten.
    if (!std::is_sorted(state.segments.begin(), state.segments.end(), byIndex))
        state.segments.sortBy([](const Segment& s) { return s.index; });
    applyList<glossaryShape>(state.glossary, teamId, of(kindName::glossary), pending);
    applyList<qcShape>(state.qc, teamId, of(kindName::qc), pending);
    applyList<presetShape>(state.presets, teamId, of(kindName::preset), pending);
    applyList<sourceJobShape>(state.sourceJobs, teamId, of(kindName::sourceJob), pending);
    applyList<muxJobShape>(state.muxJobs, teamId, of(kindName::muxJob), pending);
}

}  // namespace qelvo::sync
