#pragma once
// Advanced SubStation Alpha scripts (also reads SSA). The document models per
// style the name, font, size, primary colour, bold, italic and alignment, per
// line the layer, times, style and text; the reader keeps the rest of a script
// (its sections, the other style and line columns, comment lines) so that the
// writer gives back what was read with only the edits changed. What a
// document does not have is written with fixed values.

#include <string>
#include <string_view>

#include "records/records.h"

namespace qelvo::subtitle {

// "Default", "Microsoft YaHei", 48, "&H00FFFFFF", not bold, not italic, alignment 2.
state::SubStyle defaultStyle();

// Never fails; a script without usable styles gets the default style alone.
// The document is named "imported.ass"; callers give it its real name.
state::SubtitleDoc parseAss(std::string_view text);
// The styles are written as given: a document without styles has no "Style:" line.
// Events are written sorted by start, or in document order for a document
// with kept sections (a script read from a file keeps its own order).
std::string writeAss(const state::SubtitleDoc& doc);

}  // namespace qelvo::subtitle
