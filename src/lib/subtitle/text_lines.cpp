/*
 * Removes carriage returns by copying the stretches between them.
 */
#include "lib/subtitle/text_lines.h"

namespace qelvo::subtitle::detail {

std::string withoutCarriageReturns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t cr = text.find('\r', pos);
        // With none left, the rest is copied and pos passes the end, stopping the loop.
        if (cr == std::string_view::npos) cr = text.size();
        out.append(text.data() + pos, cr - pos);
        pos = cr + 1;
    }
    return out;
}

}  // namespace qelvo::subtitle::detail
