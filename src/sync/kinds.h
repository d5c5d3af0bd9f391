#pragma once
// The kinds of a team's shared records: what the server keeps and what a
// client sends, compiled into both. Each kind names the module whose right
// its writes need, its fields (those of the record description it comes
// from, less the team and the id, plus its link and `order`) and the record
// it links to. The field types are those of the record descriptions: a value
// fits a field when the state's own reader would take it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/records.h"

namespace qelvo::sync {

using Json = nlohmann::json;

enum class FieldFit { Fits, Unknown, WrongType };

// A record that must exist for this one to: `field` holds the id of a live
// record of kind `kind`.
struct Link {
    std::string_view field;
    std::string_view kind;
};

struct Kind {
    std::string_view name;
    std::string_view module;  // a key of contract::moduleKeys
    std::optional<Link> link;
    FieldFit (*fit)(std::string_view field, const Json& value);
    std::vector<std::string> (*fieldNames)();
};

// Every kind, in the order of the contract's table.
const std::vector<Kind>& kinds();
// The kind of that name; null when there is none.
const Kind* findKind(std::string_view name);

// Whether `id` may name a record of `kind` holding `fields` (its whole
// form): a stage's id is "{episodeId}:{key}", any other id is free.
bool idFits(const Kind& kind, std::string_view id, const Json& fields);

// The id of the stage `key` of an episode.
std::string stageId(std::string_view episodeId, std::string_view key);

// One record as the wire carries it: its kind, its id and its fields.
struct WireRecord {
    std::string kind;
    std::string id;
    Json fields;  // an object, every field of the kind
};

// The part of `state` that belongs to team `teamId`, as wire records:
// projects, their episodes and the episodes' stages; the team's subtitle
// document (under its own id), its lines and the team's segments; glossary entries, QC
// items, presets, source and mux jobs. Parents come before their children,
// and siblings (episodes, lines) get `order` from their place in the list.
// The server makes a new team's first records from the seed with it; a
// client makes the records of its first sync with it.
std::vector<WireRecord> teamRecords(const records::AppState& state, std::string_view teamId);

}  // namespace qelvo::sync
