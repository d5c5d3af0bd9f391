/*
 * Rearranges the digit pairs of a colour as text between red-first and blue-first order, so no
 * number is parsed and the digits keep their case.
 */
#include "lib/subtitle/ass_colour.h"

#include "lib/text/hex.h"

namespace qelvo::subtitle {

std::string toAssColour(std::string_view hex) {
    if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
    if (hex.size() != 6 || !text::isHexDigits(hex)) return "&H00FFFFFF";
    std::string out = "&H00";
    // "1A2B3C" is taken pair by pair from the back and gives "&H003C2B1A".
    out.append(hex.substr(4, 2)).append(hex.substr(2, 2)).append(hex.substr(0, 2));
    return out;
}

std::string fromAssColour(std::string_view ass) {
    if (ass.starts_with("&H")) ass.remove_prefix(2);
    if (ass.size() != 8 || !text::isHexDigits(ass)) return "#FFFFFF";
    std::string out = "#";
    out.append(ass.substr(6, 2)).append(ass.substr(4, 2)).append(ass.substr(2, 2));
    return out;
}

}  // namespace qelvo::subtitle
