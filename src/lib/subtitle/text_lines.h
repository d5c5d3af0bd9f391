#pragma once
// Line scanning shared by the readers.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qelvo::subtitle::detail {

std::string withoutCarriageReturns(std::string_view text);

// Calls f(line, offsetOfLine) for each line split at line feeds (the last
// line may be empty), without copying.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    const char* base = text.data();
    std::size_t pos = 0;
    for (;;) {
        const void* nl = text.size() > pos ? std::memchr(base + pos, '\n', text.size() - pos) : nullptr;
        std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : text.size();
        f(text.substr(pos, end - pos), pos);
        if (!nl) return;
        pos = end + 1;
    }
}

}  // namespace qelvo::subtitle::detail
