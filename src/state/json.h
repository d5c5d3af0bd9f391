#pragma once
// The JSON form of the state and its records, as stored and as printed by
// the command-line tool. Field names are the record fields. Absent optional
// fields are left out. Readers take any JSON: what has the wrong type or is
// missing gets the record's default, list items that are not objects are
// skipped; they never throw.

#include "records.h"

#include <nlohmann/json.hpp>

namespace qelvo::state {

using Json = nlohmann::json;

Json toJson(const StageRole& role);
Json toJson(const Episode& episode);
Json toJson(const Project& project);
Json toJson(const SubtitleEvent& event);
Json toJson(const SubStyle& style);
Json toJson(const PreviewStyle& style);
Json toJson(const SubtitleDoc& doc);
Json toJson(const Segment& segment);
Json toJson(const GlossaryEntry& entry);
Json toJson(const EncodePreset& preset);
Json toJson(const SourceJob& job);
Json toJson(const MuxTrack& track);
Json toJson(const MuxJob& job);
Json toJson(const QcItem& item);
Json toJson(const AppState& state);

StageRole stageRoleFromJson(const Json& j);
Episode episodeFromJson(const Json& j);
Project projectFromJson(const Json& j);
SubtitleEvent subtitleEventFromJson(const Json& j);
SubStyle subStyleFromJson(const Json& j);
PreviewStyle previewStyleFromJson(const Json& j);
SubtitleDoc subtitleDocFromJson(const Json& j);
Segment segmentFromJson(const Json& j);
GlossaryEntry glossaryEntryFromJson(const Json& j);
EncodePreset encodePresetFromJson(const Json& j);
SourceJob sourceJobFromJson(const Json& j);
MuxTrack muxTrackFromJson(const Json& j);
MuxJob muxJobFromJson(const Json& j);
QcItem qcItemFromJson(const Json& j);

// Compact UTF-8 JSON text. Invalid UTF-8 inside a text (a broken file
// imported as it was) is written as U+FFFD instead of failing.
std::string stateText(const Json& json);
std::string stateText(const AppState& state);

// `base` with every top-level field that `stored` holds replaced by the
// stored value. A field whose stored value has the wrong type keeps the
// value of `base`. A `stored` that is not an object gives `base` unchanged.
AppState appStateFromJson(const Json& stored, AppState base);

}  // namespace qelvo::state
