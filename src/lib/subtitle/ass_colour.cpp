#include "lib/subtitle/ass_colour.h"

namespace qelvo::subtitle {
namespace {

bool allHex(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

std::string toAssColour(std::string_view hex) {
    if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
    if (hex.size() != 6 || !allHex(hex)) return "&H00FFFFFF";
    std::string out = "&H00";
    out.append(hex.substr(4, 2)).append(hex.substr(2, 2)).append(hex.substr(0, 2));
    return out;
}

std::string fromAssColour(std::string_view ass) {
    if (ass.starts_with("&H")) ass.remove_prefix(2);
    if (ass.size() != 8 || !allHex(ass)) return "#FFFFFF";
    std::string out = "#";
    out.append(ass.substr(6, 2)).append(ass.substr(4, 2)).append(ass.substr(2, 2));
    return out;
}

}  // namespace qelvo::subtitle
