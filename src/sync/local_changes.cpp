/*
 * Compares two states and lists what one team's records need sent. `compareLists` finds the
 * records that differ, the shape functions work out their fields, and a `Collector` appends the
 * results to one vector in sending order. Projects go first with their episodes and stages, then
 * the document with its lines and segments, then the flat lists. New episodes and lines get their
 * `order` by patching changes already in that vector, so the position where a change was appended
 * matters.
 */
#include "sync/local_changes.h"

#include <unordered_map>

#include "state/team_document.h"
#include "sync/kinds.h"
#include "sync/shapes.h"

namespace qelvo::sync {

using namespace records;
using Json = nlohmann::json;
namespace field = contract::field;
namespace kindName = contract::kind;

namespace {

template <class R>
bool ownedBy(const R& record, std::string_view teamId) {
    return record.teamId == teamId;
}

// Names a child's link field and the parent's id. In this namespace it hides the `Link` of the
// kinds table, which holds a kind instead of an id.
struct Link {
    std::string_view field;
    std::string parentId;
};

// Walks two versions of a list and reports each team record that was added,
// changed or removed, as `added(now)`, `changed(old, now)`, `removed(old)`.
template <class R, class Owned, class Added, class Changed, class Removed>
void compareLists(const SharedList<R>& before, const SharedList<R>& after, Owned owned, Added added,
                  Changed changed, Removed removed) {
    if (before.sameAs(after)) return;
    if (before.size() == after.size()) {
        // The common case: records changed in place.
        bool inPlace = true;
        // Holds while each position has the same pointer or the same id; one insertion, removal or
        // swap sends the lists to the lookup by id below.
        for (std::size_t i = 0; i < after.size() && inPlace; ++i)
            inPlace = before.row(i) == after.row(i) || before[i].id == after[i].id;
        if (inPlace) {
            for (std::size_t i = 0; i < after.size(); ++i)
                if (before.row(i) != after.row(i) && owned(after[i])) changed(before[i], after[i]);
            return;
        }
    }
    // The keys are views of ids inside `before`, which has to stay alive during the walk. From a,
    // b, c to c, a, the records a and c are found and erased, and the leftover b is reported as
    // removed.
    std::unordered_map<std::string_view, const R*> old;
    for (const R& record : before)
        if (owned(record)) old.emplace(record.id, &record);
    for (const R& record : after) {
        if (!owned(record)) continue;
        auto it = old.find(record.id);
        if (it == old.end()) {
            added(record);
            continue;
        }
        // Only a different pointer counts as a change, so a record that merely moved in the list
        // is not reported.
        if (it->second != &record) changed(*it->second, record);
        old.erase(it);
    }
    // Goes over the old list rather than the map, whose order is unspecified, so removals come out
    // in list order.
    for (const R& record : before)
        if (old.count(record.id)) removed(record);
}

// Appends changes to a vector it does not own, which must outlive it.
class Collector {
public:
    explicit Collector(std::vector<Change>& out) : out_(out) {}

    template <const auto& S>
    void added(std::string_view kind, std::string id, const ShapeRecord<S>& record,
               const std::optional<Link>& link = std::nullopt) {
        // The shape's fields know nothing of the parent, so the link is added here. Passing no
        // link leaves the field out.
        Json set = shapeFields<S>(record);
        if (link) set[std::string(link->field)] = link->parentId;
        out_.push_back({std::string(kind), std::move(id), std::move(set), false});
    }

    template <const auto& S>
    void changed(std::string_view kind, std::string id, const ShapeRecord<S>& old,
                 const ShapeRecord<S>& now) {
        Json set = shapeChanges<S>(old, now);
        // A record can be replaced by one with equal fields; the set is then empty and nothing is
        // sent.
        if (!set.empty()) out_.push_back({std::string(kind), std::move(id), std::move(set), false});
    }

    void removed(std::string_view kind, std::string id) {
        out_.push_back({std::string(kind), std::move(id), Json::object(), true});
    }

    // A flat list of team records of one kind.
    template <const auto& S>
    void list(std::string_view kind, const SharedList<ShapeRecord<S>>& before,
              const SharedList<ShapeRecord<S>>& after, std::string_view teamId,
              const std::optional<Link>& link = std::nullopt) {
        using R = ShapeRecord<S>;
        compareLists(
            before, after, [&](const R& r) { return ownedBy(r, teamId); },
            [&](const R& r) { added<S>(kind, r.id, r, link); },
            [&](const R& o, const R& n) { changed<S>(kind, n.id, o, n); },
            [&](const R& o) { removed(kind, o.id); });
    }

    // Lets callers patch a change after it was appended.
    std::vector<Change>& out() { return out_; }

private:
    std::vector<Change>& out_;
};

// Roles are compared as stages, so a changed role must not show up as a change of its episode.
Episode bareEpisode(Episode episode) {
    episode.roles.clear();
    return episode;
}

// A document without its lines (sent as records of their own): comparing or
// writing it then costs nothing per line.
SubtitleDoc bareDocument(const SubtitleDoc& doc) {
    SubtitleDoc bare = doc;
    bare.events = {};
    return bare;
}

// A null `old` means a new project: its episodes and their stages are then all reported as added.
// Otherwise episodes are matched by id and stages by key, regardless of their place in the list.
void episodeChanges(Collector& c, const Project* old, const Project& now) {
    for (std::size_t i = 0; i < now.episodes.size(); ++i) {
        const Episode& episode = now.episodes[i];
        const Episode* was = nullptr;
        if (old)
            for (const Episode& e : old->episodes)
                if (e.id == episode.id) was = &e;
        if (!was) {
            c.added<episodeShape>(kindName::episode, episode.id, bareEpisode(episode),
                                  Link{field::projectId, now.id});
            // Has to follow `added` directly, while the episode's change is still the last one. A
            // new episode at index 2 gets order 2.
            c.out().back().set[field::order] = i;
        } else {
            c.changed<episodeShape>(kindName::episode, episode.id, bareEpisode(*was), bareEpisode(episode));
        }
        for (const StageRole& role : episode.roles) {
            const StageRole* roleWas = nullptr;
            if (was)
                for (const StageRole& r : was->roles)
                    if (r.key == role.key) roleWas = &r;
            const std::string id = stageId(episode.id, role.key);
            if (!roleWas)
                c.added<stageShape>(kindName::stage, id, role, Link{field::episodeId, episode.id});
            else
                c.changed<stageShape>(kindName::stage, id, *roleWas, role);
        }
        // Covers only episodes that still exist; the stages of a removed episode are left to the
        // removal of the episode itself.
        if (was)
            for (const StageRole& r : was->roles)
                if (std::none_of(episode.roles.begin(), episode.roles.end(),
                                 [&](const StageRole& x) { return x.key == r.key; }))
                    c.removed(kindName::stage, stageId(episode.id, r.key));
    }
    if (old)
        for (const Episode& e : old->episodes)
            if (std::none_of(now.episodes.begin(), now.episodes.end(),
                             [&](const Episode& x) { return x.id == e.id; }))
                c.removed(kindName::episode, e.id);
}

void projectChanges(Collector& c, const AppState& before, const AppState& after, std::string_view teamId) {
    compareLists(
        before.projects, after.projects, [&](const Project& p) { return ownedBy(p, teamId); },
        [&](const Project& p) {
            c.added<projectShape>(kindName::project, p.id, p);
            episodeChanges(c, nullptr, p);
        },
        [&](const Project& o, const Project& n) {
            // The project's own fields come before its episodes, so a new parent is listed ahead
            // of what links to it.
            c.changed<projectShape>(kindName::project, n.id, o, n);
            episodeChanges(c, &o, n);
        },
        [&](const Project& o) { c.removed(kindName::project, o.id); });
}

// Gives every new line without an order one that keeps it after the line
// before it and, where there is room, before the line after it.
void orderNewLines(const SharedList<SubtitleEvent>& lines, std::vector<Change>& out, std::size_t from) {
    // Points into the elements of `out`, so nothing may be appended while the map is in use.
    // Carrying the document's id is what tells an added line from a changed one.
    std::unordered_map<std::string_view, Json*> fresh;
    for (std::size_t i = from; i < out.size(); ++i)
        if (out[i].kind == kindName::line && !out[i].remove && out[i].set.contains(field::documentId))
            fresh.emplace(out[i].id, &out[i].set);
    if (fresh.empty()) return;
    // The order of the first line after each one that has one: a document
    // of new lines has none at all, and looking ahead from every line
    // would cost the square of its length.
    std::vector<std::optional<double>> nextOrder(lines.size() + 1);
    // The extra last entry stays empty for "nothing follows". Orders 1, none, 4 give 1, 4, 4,
    // none.
    for (std::size_t i = lines.size(); i-- > 0;)
        nextOrder[i] = lines[i].order ? lines[i].order : nextOrder[i + 1];
    std::optional<double> last;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SubtitleEvent& line = lines[i];
        // `last` only rises: a line whose order is not above it does not become the new lower
        // bound, and if that line is new it is given another order.
        if (line.order && (!last || *line.order > *last)) {
            last = line.order;
            continue;
        }
        auto it = fresh.find(line.id);
        if (it == fresh.end()) continue;
        const std::optional<double>& next = nextOrder[i + 1];
        // Between orders 1 and 2, two new lines get 1.5 and then 1.75. Ahead of a first line at 5,
        // a new one gets 4. With nothing after it, a line gets `last` plus 1, so a document of
        // unplaced new lines counts 0, 1, 2.
        double order =
            !last ? (next ? *next - 1 : 0) : (next && *next > *last ? (*last + *next) / 2 : *last + 1);
        (*it->second)[field::order] = order;
        // Makes the following new line land after this one instead of on the same order.
        last = order;
    }
}

void documentChanges(Collector& c, const AppState& before, const AppState& after, std::string_view teamId) {
    if (before.subtitles.sameAs(after.subtitles) && before.segments.sameAs(after.segments)) return;
    const SubtitleDoc* old = state::teamDocument(before, teamId);
    const SubtitleDoc* now = state::teamDocument(after, teamId);
    // The same pointer means neither the document nor its lines changed, which leaves only the
    // segments to compare.
    if (old != now) {
        // Marks where this document's changes begin, so the ordering step skips the project
        // changes before them.
        const std::size_t from = c.out().size();
        if (old && (!now || old->id != now->id)) {
            // A new document: the server takes the old one's lines with it.
            c.removed(kindName::document, old->id);
            // Sends a replacement through the branch for new documents, where all of its lines are
            // added rather than compared with the old ones.
            old = nullptr;
        }
        if (now && !old) {
            c.added<documentShape>(kindName::document, now->id, bareDocument(*now));
            for (const SubtitleEvent& line : now->events)
                c.added<lineShape>(kindName::line, line.id, line, Link{field::documentId, now->id});
        } else if (now) {
            // The document's own fields and its lines are compared apart, so an edited line sends
            // that line and not the document.
            c.changed<documentShape>(kindName::document, now->id, bareDocument(*old), bareDocument(*now));
            compareLists(
                old->events, now->events, [](const SubtitleEvent&) { return true; },
                [&](const SubtitleEvent& l) {
                    c.added<lineShape>(kindName::line, l.id, l, Link{field::documentId, now->id});
                },
                [&](const SubtitleEvent& o, const SubtitleEvent& n) {
                    c.changed<lineShape>(kindName::line, n.id, o, n);
                },
                [&](const SubtitleEvent& o) { c.removed(kindName::line, o.id); });
        }
        if (now) orderNewLines(now->events, c.out(), from);
    }
    // Used for added segments only, and after the document's own change, so the parent is listed
    // first. Without a document they carry no link.
    std::optional<Link> link;
    if (now) link = Link{field::documentId, now->id};
    c.list<segmentShape>(kindName::segment, before.segments, after.segments, teamId, link);
}

}  // namespace

// The order of these calls is the order of the result.
std::vector<Change> localChanges(const AppState& before, const AppState& after, std::string_view teamId) {
    std::vector<Change> out;
    Collector c(out);
    projectChanges(c, before, after, teamId);
    documentChanges(c, before, after, teamId);
    c.list<glossaryShape>(kindName::glossary, before.glossary, after.glossary, teamId);
    c.list<qcShape>(kindName::qc, before.qc, after.qc, teamId);
    c.list<presetShape>(kindName::preset, before.presets, after.presets, teamId);
    c.list<sourceJobShape>(kindName::sourceJob, before.sourceJobs, after.sourceJobs, teamId);
    c.list<muxJobShape>(kindName::muxJob, before.muxJobs, after.muxJobs, teamId);
    return out;
}

}  // namespace qelvo::sync
