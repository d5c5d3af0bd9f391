#pragma once
// Writes records straight to compact JSON text, without building a JSON
// tree first: the state is written on every change, and the tree alone cost
// several times the encryption and the write together.

#include <string>
#include "records/records.h"

namespace qelvo::state {

// Invalid UTF-8 inside a text (a broken file imported as it was) is written
// as U+FFFD. Whole numbers have no fraction ("1000", not "1000.0"); numbers
// that are not finite are written as null.
std::string jsonText(const AppState& state);
// The same text into `out`, its content replaced and its memory kept.
void writeJsonText(const AppState& state, std::string& out);
std::string jsonText(const SubtitleDoc& doc);

}  // namespace qelvo::state
