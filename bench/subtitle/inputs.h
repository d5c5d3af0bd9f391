#pragma once
// Generated benchmark inputs: bilingual (Japanese, then Chinese) two-line cues.

#include <cstddef>
#include <string>

namespace qelvo::bench {

std::string makeSrt(int cues);
// With override blocks, "\N" line breaks and a few styles.
std::string makeAss(int lines);
// The same script with a [Fonts] section of `fontBytes` of uuencoded data
// (80-column lines) between its styles and its events, as typesetters embed fonts.
std::string makeAssWithFonts(int lines, std::size_t fontBytes);

}  // namespace qelvo::bench
