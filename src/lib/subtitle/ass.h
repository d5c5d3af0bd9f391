#pragma once
// Advanced SubStation Alpha scripts (also reads SSA): the reader keeps per
// style the name, font, size, primary colour, bold, italic and alignment, per
// line the layer, times, style and text; the writer fills in fixed values for
// everything else.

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
std::string writeAss(const state::SubtitleDoc& doc);

}  // namespace qelvo::subtitle
