#pragma once
// Reading speed and line length of one subtitle text. Linear in the text and
// allocation-free: the editor's line table computes both for every row on
// every draw.

#include <string_view>

namespace qelvo::subtitle {

// Characters per second, unrounded: line feeds, override blocks "{...}" and
// "\N" are not counted; characters count in UTF-16 units. 0 when the
// duration is 0 or less.
double charsPerSecond(std::string_view text, double durationMs);

// True when a line (cut at line feeds and "\N") holds more than 18 CJK
// ideographs (U+4E00-U+9FFF) or more than 42 other characters (UTF-16 units).
bool hasLongLine(std::string_view text);

}  // namespace qelvo::subtitle
