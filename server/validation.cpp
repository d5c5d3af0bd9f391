#include "validation.h"

#include "lib/text/trim.h"
#include "lib/text/utf8.h"

namespace qelvo::server {

std::optional<size_t> codePointCount(std::string_view text) {
    const auto cps = text::codePoints(text);
    if (!cps) return std::nullopt;
    return cps->size();
}

bool isValidUsername(std::string_view name) {
    const auto cps = text::codePoints(name);
    if (!cps || cps->size() < 2 || cps->size() > 24) return false;
    for (char32_t c : *cps) {
        const bool ascii =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ascii && !(c >= 0x4E00 && c <= 0x9FA5)) return false;
    }
    return true;
}

bool isValidPassword(std::string_view password) {
    const auto cps = text::codePoints(password);
    return cps && cps->size() >= 6 && cps->size() <= 256;
}

bool isPlainText(std::string_view text, size_t maxChars) {
    const auto cps = text::codePoints(text);
    if (!cps || cps->size() > maxChars) return false;
    for (char32_t c : *cps)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return true;
}

bool isIdText(std::string_view text) { return !text.empty() && isPlainText(text, 64); }

std::string nameKey(std::string_view name) {
    std::string key(text::trim(name));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace qelvo::server
