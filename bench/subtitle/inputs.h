#pragma once
// Generated benchmark inputs: bilingual (Japanese, then Chinese) two-line cues.

#include <string>

namespace qelvo::bench {

std::string makeSrt(int cues);
// With override blocks, "\N" line breaks and a few styles.
std::string makeAss(int lines);

}  // namespace qelvo::bench
