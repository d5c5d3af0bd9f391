#pragma once
// One ASS style line in both directions. A style read from a script keeps
// all its columns; it is written back from them, a modelled column taking the
// style's current value only where that value differs from what its original
// text reads as (so "1" stays "1" for a bold style, "48.5" stays for size 48).

#include <string>
#include <string_view>

#include "records/records.h"

namespace qelvo::subtitle::detail {

// The style of a "Style:" line's text after "Style:"; nothing when it has fewer than four fields.
std::optional<state::SubStyle> readStyleLine(std::string_view fields);

// "Style: ...\n": the kept columns, or the fixed values for a style without them.
void appendStyleLine(std::string& out, const state::SubStyle& s);

}  // namespace qelvo::subtitle::detail
