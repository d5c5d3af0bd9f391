/*
 * Builds the table of record kinds from compile-time shapes and flattens a team's part of the
 * state into wire records. Each shape yields two functions, a fit check and a list of field names,
 * whose pointers sit in its `Kind`, so callers work by kind name without knowing the record type.
 * The same shapes write the fields in `teamRecords`, where a parent is added ahead of its children
 * because a child's link names it.
 */
#include "sync/kinds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "contract/contract.h"
#include "records/record_json.h"
#include "sync/shapes.h"

namespace qelvo::sync {

namespace field = contract::field;
namespace kindName = contract::kind;
using namespace records;

namespace {

// Searches the described fields for `name`. A shared sub-record is searched in place, so its
// fields count as the outer record's own; a name found nowhere stays Unknown.
template <Described T>
FieldFit recordFit(std::string_view name, const Json& value) {
    FieldFit fit = FieldFit::Unknown;
    forEachField<T>([&](const auto& field) {
        // The walk has no early exit, so once a field has matched, fitting or not, the remaining
        // ones are passed over.
        if (fit != FieldFit::Unknown) return;
        using V = typename std::remove_cvref_t<decltype(field)>::type;
        if constexpr (IsShared<V>::value) {
            fit = recordFit<typename IsShared<V>::type>(name, value);
        } else if (field.name == name) {
            // `parsed` is thrown away; only whether the reader accepts the value counts.
            V parsed{};
            fit = readValue(value, parsed) ? FieldFit::Fits : FieldFit::WrongType;
        }
    });
    return fit;
}

template <Described T>
void recordFieldNames(std::vector<std::string>& names) {
    forEachField<T>([&](const auto& field) {
        using V = typename std::remove_cvref_t<decltype(field)>::type;
        if constexpr (IsShared<V>::value)
            recordFieldNames<typename IsShared<V>::type>(names);
        else
            names.emplace_back(field.name);
    });
}

// The link and `order` are settled before the hidden names, so a name that is both the link and
// hidden still fits. A hidden name answers Unknown, just like one that does not exist.
template <const auto& S>
FieldFit shapeFit(std::string_view name, const Json& value) {
    if (!S.link.empty() && name == S.link) return value.is_string() ? FieldFit::Fits : FieldFit::WrongType;
    // Fractions are fine, since a line put between orders 1 and 2 is given 1.5.
    if (S.ordered && name == field::order)
        return value.is_number() && std::isfinite(value.get<double>()) ? FieldFit::Fits : FieldFit::WrongType;
    if (std::find(S.hidden.begin(), S.hidden.end(), name) != S.hidden.end()) return FieldFit::Unknown;
    return recordFit<ShapeRecord<S>>(name, value);
}

// The record's own visible fields come first, then `order`, then the link.
template <const auto& S>
std::vector<std::string> shapeFieldNames() {
    std::vector<std::string> all, names;
    recordFieldNames<ShapeRecord<S>>(all);
    for (auto& name : all)
        if (std::find(S.hidden.begin(), S.hidden.end(), name) == S.hidden.end())
            names.push_back(std::move(name));
    if (S.ordered) names.emplace_back(field::order);
    if (!S.link.empty()) names.emplace_back(S.link);
    return names;
}

// The views are stored as given, so the text behind them must outlive the table. `linkKind` is
// ignored for a shape without a link.
template <const auto& S>
Kind kindOf(std::string_view name, std::string_view module, std::string_view linkKind = {}) {
    std::optional<Link> link;
    if (!S.link.empty()) link = Link{S.link, linkKind};
    return {name, module, link, &shapeFit<S>, &shapeFieldNames<S>};
}

// Links a child's fields to its parent and places it among its siblings.
Json childFields(Json fields, std::string_view linkField, const std::string& parentId,
                 std::optional<std::size_t> order = std::nullopt) {
    // Written after the shape's fields, so the link and any given order override a value of the
    // same name; without an order, what the shape wrote stays.
    fields[std::string(linkField)] = parentId;
    if (order) fields[field::order] = *order;
    return fields;
}

}  // namespace

const std::vector<Kind>& kinds() {
    // Built on the first call and not changed afterwards, so pointers handed out by `findKind`
    // stay valid.
    static const std::vector<Kind> all = {
        kindOf<projectShape>(kindName::project, "project"),
        kindOf<episodeShape>(kindName::episode, "project", kindName::project),
        kindOf<stageShape>(kindName::stage, "project", kindName::episode),
        kindOf<documentShape>(kindName::document, "subtitle"),
        kindOf<lineShape>(kindName::line, "subtitle", kindName::document),
        kindOf<segmentShape>(kindName::segment, "translate", kindName::document),
        kindOf<glossaryShape>(kindName::glossary, "translate"),
        kindOf<qcShape>(kindName::qc, "qc"),
        kindOf<presetShape>(kindName::preset, "encode"),
        kindOf<sourceJobShape>(kindName::sourceJob, "source"),
        kindOf<muxJobShape>(kindName::muxJob, "mux"),
    };
    return all;
}

const Kind* findKind(std::string_view name) {
    for (const Kind& kind : kinds())
        if (kind.name == name) return &kind;
    return nullptr;
}

// Derived from the episode and the key alone, so two installations give the same stage the same
// id: "ep1" and "qc" make "ep1:qc".
std::string stageId(std::string_view episodeId, std::string_view key) {
    return std::string(episodeId) + ":" + std::string(key);
}

// The types are checked before the strings are read, as reading another type would throw. Id
// "ep1:qc" fits `episodeId` "ep1" with `key` "qc"; "ep2:qc" does not, nor does a stage lacking
// either field.
bool idFits(const Kind& kind, std::string_view id, const Json& fields) {
    if (kind.name != kindName::stage) return true;
    const auto episode = fields.find(field::episodeId);
    const auto key = fields.find("key");
    return episode != fields.end() && key != fields.end() && episode->is_string() && key->is_string() &&
           id == stageId(episode->get<std::string>(), key->get<std::string>());
}

std::vector<WireRecord> teamRecords(const AppState& state, std::string_view teamId) {
    std::vector<WireRecord> out;
    // Records leave in the order of these calls, which is what puts parents first.
    auto add = [&](std::string_view kind, std::string id, Json fields) {
        out.push_back({std::string(kind), std::move(id), std::move(fields)});
    };
    for (const Project& project : state.projects) {
        // Episodes and stages have no team check of their own; they follow their project's.
        if (project.teamId != teamId) continue;
        add(kindName::project, project.id, shapeFields<projectShape>(project));
        for (std::size_t i = 0; i < project.episodes.size(); ++i) {
            const Episode& episode = project.episodes[i];
            // The roles are cleared on a copy, since they go out below as stage records. The
            // episode's order is its index, so the third one gets 2.
            Episode bare = episode;
            bare.roles.clear();
            add(kindName::episode, episode.id,
                childFields(shapeFields<episodeShape>(bare), field::projectId, project.id, i));
            for (const StageRole& role : episode.roles)
                add(kindName::stage, stageId(episode.id, role.key),
                    childFields(shapeFields<stageShape>(role), field::episodeId, episode.id));
        }
    }
    // The team's document (one at most), found here: the kinds stand on the
    // records alone, below the state library.
    const auto doc = std::find_if(state.subtitles.begin(), state.subtitles.end(),
                                  [&](const SubtitleDoc& d) { return d.teamId == teamId; });
    // Segments link to the document, so a team without one lists no segments.
    if (doc != state.subtitles.end()) {
        SubtitleDoc bare = *doc;
        bare.events = {};
        add(kindName::document, doc->id, shapeFields<documentShape>(bare));
        // A line that has an order passes none here and keeps its own; the third line, if it has
        // none, gets 2.
        const auto& events = doc->events;
        // A line the server has not placed yet takes its place in the list.
        for (std::size_t i = 0; i < events.size(); ++i)
            add(kindName::line, events[i].id,
                childFields(shapeFields<lineShape>(events[i]), field::documentId, doc->id,
                            events[i].order ? std::nullopt : std::optional<std::size_t>(i)));
        for (const Segment& segment : state.segments)
            if (segment.teamId == teamId)
                add(kindName::segment, segment.id,
                    childFields(shapeFields<segmentShape>(segment), field::documentId, doc->id));
    }
    // The remaining kinds stand alone, with neither link nor place.
    for (const GlossaryEntry& entry : state.glossary)
        if (entry.teamId == teamId) add(kindName::glossary, entry.id, shapeFields<glossaryShape>(entry));
    for (const QcItem& item : state.qc)
        if (item.teamId == teamId) add(kindName::qc, item.id, shapeFields<qcShape>(item));
    for (const EncodePreset& preset : state.presets)
        if (preset.teamId == teamId) add(kindName::preset, preset.id, shapeFields<presetShape>(preset));
    for (const SourceJob& job : state.sourceJobs)
        if (job.teamId == teamId) add(kindName::sourceJob, job.id, shapeFields<sourceJobShape>(job));
    for (const MuxJob& job : state.muxJobs)
        if (job.teamId == teamId) add(kindName::muxJob, job.id, shapeFields<muxJobShape>(job));
    return out;
}

}  // namespace qelvo::sync
