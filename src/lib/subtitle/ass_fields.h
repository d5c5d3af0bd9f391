#pragma once
// Comma-separated fields of ASS lines and the numbers in them.

#include <cstddef>
#include <optional>
#include <string_view>

#include "lib/subtitle/text_lines.h"

namespace qelvo::subtitle::detail {

// Calls f(index, field, offset) for each comma-separated field of `s`, while f returns true.
template <class F>
void forEachField(std::string_view s, F&& f) {
    std::size_t pos = 0;
    for (std::size_t index = 0;; ++index) {
        std::size_t end = findByte(s, pos, ',');
        if (!f(index, s.substr(pos, end - pos), pos) || end == s.size()) return;
        pos = end + 1;
    }
}

// The whole number at the start of `s` (an optional sign, then digits), held
// within the range of int; nothing when `s` does not start with one.
std::optional<int> leadingInt(std::string_view s);

}  // namespace qelvo::subtitle::detail
