#pragma once
// The JSON form of the state and its records, as stored and as printed by
// the command-line tool. Field names are the record fields. Absent optional
// fields are left out. Readers take any JSON: what has the wrong type or is
// missing gets the record's default, list items that are not objects are
// skipped; they never throw.

#include <nlohmann/json.hpp>
#include "records/records.h"

namespace qelvo::state {

using Json = nlohmann::json;

// The JSON form, as a tree (for printing and for tests; saving writes the
// text directly, see json_text.h).
Json toJson(const SubtitleDoc& doc);
Json toJson(const AppState& state);

SubtitleDoc subtitleDocFromJson(const Json& j);
SourceJob sourceJobFromJson(const Json& j);
MuxJob muxJobFromJson(const Json& j);
// Fields the JSON lacks keep the values of `base`; an optional field given
// as null is absent.
EncodePreset encodePresetFromJson(const Json& j, EncodePreset base = {});

// Compact UTF-8 JSON text of a tree. Invalid UTF-8 inside a text is
// written as U+FFFD instead of failing.
std::string stateText(const Json& json);

// `base` with every top-level field that `stored` holds replaced by the
// stored value. A field whose stored value has the wrong type keeps the
// value of `base`. A `stored` that is not an object gives `base` unchanged.
// A state of the form with one document for the installation (`subtitle`)
// gets that document as the stored active team's, under a new id.
AppState appStateFromJson(const Json& stored, AppState base);

// How a JSON object matches the top-level fields of the state (those of the
// one-document form included): how many it holds, and the first one held
// with another type than the stored form's.
struct StateFieldCheck {
    int known = 0;
    std::optional<std::string> wrongType;
};
StateFieldCheck checkStateFields(const Json& j);

}  // namespace qelvo::state
