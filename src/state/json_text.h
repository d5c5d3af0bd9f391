#pragma once
// Writes the state straight to compact JSON text, without building a JSON
// tree first (see records/record_text.h for why, and for the form).

#include <string>
#include "records/records.h"

namespace qelvo::state {

// At the top level an absent active team is written as null.
std::string jsonText(const AppState& state);
// The same text into `out`, its content replaced and its memory kept.
void writeJsonText(const AppState& state, std::string& out);
std::string jsonText(const SubtitleDoc& doc);
std::string jsonText(const EncodePreset& preset);

}  // namespace qelvo::state
