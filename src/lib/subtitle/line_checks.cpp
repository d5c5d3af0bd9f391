#include "lib/subtitle/line_checks.h"

#include "lib/text/utf8.h"

#include <cstddef>
#include <cstring>

namespace qelvo::subtitle {
namespace {

// UTF-16 units of the character whose UTF-8 form starts with byte b (0 for
// continuation bytes, which belong to the character before them).
std::size_t utf16Units(unsigned char b) {
    if (text::isContinuationByte(static_cast<char>(b))) return 0;
    return b >= 0xF0 ? 2 : 1;
}

}  // namespace

double charsPerSecond(std::string_view text, double durationMs) {
    if (!(durationMs > 0)) return 0;
    std::size_t count = 0;
    bool pendingBackslash = false;  // a backslash that may start "\N"
    bool closeAhead = true;         // whether a "}" may still follow
    auto take = [&](unsigned char b) {
        if (pendingBackslash) {
            pendingBackslash = false;
            if (b == 'N') return;
            ++count;  // the held backslash
        }
        if (b == '\\')
            pendingBackslash = true;
        else
            count += utf16Units(b);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n') continue;
        if (b == '{' && closeAhead) {
            std::size_t close = text.find('}', i + 1);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
            closeAhead = false;
        }
        take(b);
    }
    if (pendingBackslash) ++count;
    return static_cast<double>(count) / (durationMs / 1000);
}

bool hasLongLine(std::string_view text) {
    std::size_t ideographs = 0, others = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n' || (b == '\\' && i + 1 < text.size() && text[i + 1] == 'N')) {
            if (b == '\\') ++i;
            ideographs = others = 0;
            continue;
        }
        // U+4E00-U+9FFF are E4 B8 80 to E9 BF BF in UTF-8.
        if ((b == 0xE4 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xB8) ||
            (b >= 0xE5 && b <= 0xE9))
            ++ideographs;
        else
            others += utf16Units(b);
        if (ideographs > 18 || others > 42) return true;
    }
    return false;
}

}  // namespace qelvo::subtitle
