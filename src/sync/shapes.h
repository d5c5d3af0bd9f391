#pragma once
// How each kind's wire fields come from its record: the record's fields but
// those hidden (the id, the team, the children sent as records of their
// own), plus the link field and, for episodes, `order`.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "contract/contract.h"
#include "records/record_json.h"
#include "records/records.h"

namespace qelvo::sync {

template <class R, std::size_t N>
struct Shape {
    using Record = R;
    std::array<std::string_view, N> hidden;
    std::string_view link;  // "" when unlinked
    bool ordered = false;   // `order` comes from the place among siblings
};

template <const auto& S>
using ShapeRecord = typename std::remove_cvref_t<decltype(S)>::Record;

inline constexpr Shape<records::Project, 3> projectShape{{"id", "teamId", "episodes"}, "", false};
inline constexpr Shape<records::Episode, 2> episodeShape{{"id", "roles"}, contract::field::projectId, true};
inline constexpr Shape<records::StageRole, 0> stageShape{{}, contract::field::episodeId, false};
inline constexpr Shape<records::SubtitleDoc, 3> documentShape{{"id", "events", "teamId"}, "", false};
inline constexpr Shape<records::SubtitleEvent, 1> lineShape{{"id"}, contract::field::documentId, false};
inline constexpr Shape<records::Segment, 2> segmentShape{
    {"id", "teamId"}, contract::field::documentId, false};
inline constexpr Shape<records::GlossaryEntry, 2> glossaryShape{{"id", "teamId"}, "", false};
inline constexpr Shape<records::QcItem, 2> qcShape{{"id", "teamId"}, "", false};
inline constexpr Shape<records::EncodePreset, 2> presetShape{{"id", "teamId"}, "", false};
inline constexpr Shape<records::SourceJob, 2> sourceJobShape{{"id", "teamId"}, "", false};
inline constexpr Shape<records::MuxJob, 2> muxJobShape{{"id", "teamId"}, "", false};

template <const auto& S>
bool isHidden(std::string_view name) {
    return std::find(S.hidden.begin(), S.hidden.end(), name) != S.hidden.end();
}

// The wire fields of `record` (without link and order).
template <const auto& S>
nlohmann::json shapeFields(const ShapeRecord<S>& record) {
    nlohmann::json fields = records::toWire(record);
    for (std::string_view name : S.hidden) fields.erase(std::string(name));
    return fields;
}

// The wire fields that differ from `before` to `after`, with after's values.
template <const auto& S>
nlohmann::json shapeChanges(const ShapeRecord<S>& before, const ShapeRecord<S>& after) {
    nlohmann::json changed = records::wireChanges(before, after);
    for (std::string_view name : S.hidden) changed.erase(std::string(name));
    return changed;
}

// Sets the record's fields that `fields` holds (link, order and hidden ones
// left aside); false, leaving the record as it was, when one does not fit.
template <const auto& S>
bool setShapeFields(const nlohmann::json& fields, ShapeRecord<S>& record) {
    nlohmann::json own = nlohmann::json::object();
    for (const auto& [name, value] : fields.items())
        if (!isHidden<S>(name) && name != S.link && !(S.ordered && name == contract::field::order))
            own[name] = value;
    return !records::fromWire(own, record);
}

}  // namespace qelvo::sync
