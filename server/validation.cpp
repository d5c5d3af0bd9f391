#include "validation.h"

#include <vector>

namespace qelvo::server {

namespace {

// Decodes UTF-8 strictly (no overlongs, no surrogates); nothing on error.
std::optional<std::vector<char32_t>> decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xC2 && b0 < 0xE0) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 < 0xF0) {
            extra = 2;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 < 0xF5) {
            extra = 3;
            cp = b0 & 0x07;
        } else
            return std::nullopt;
        if (i + static_cast<size_t>(extra) >= text.size() && extra > 0) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return std::nullopt;
        out.push_back(cp);
        i += 1 + static_cast<size_t>(extra);
    }
    return out;
}

bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

size_t encodedLength(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

std::string trimText(std::string_view text) {
    const auto cps = decode(text);
    if (!cps) return std::string(text);  // not UTF-8: left for the validity checks to refuse
    size_t begin = 0, end = cps->size();
    size_t byteBegin = 0, byteEnd = text.size();
    while (begin < end && isSpace((*cps)[begin])) byteBegin += encodedLength((*cps)[begin++]);
    while (end > begin && isSpace((*cps)[end - 1])) byteEnd -= encodedLength((*cps)[--end]);
    return std::string(text.substr(byteBegin, byteEnd - byteBegin));
}

std::optional<size_t> codePointCount(std::string_view text) {
    const auto cps = decode(text);
    if (!cps) return std::nullopt;
    return cps->size();
}

bool isValidUsername(std::string_view name) {
    const auto cps = decode(name);
    if (!cps || cps->size() < 2 || cps->size() > 24) return false;
    for (char32_t c : *cps) {
        const bool ascii =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ascii && !(c >= 0x4E00 && c <= 0x9FA5)) return false;
    }
    return true;
}

bool isValidPassword(std::string_view password) {
    const auto cps = decode(password);
    return cps && cps->size() >= 6 && cps->size() <= 256;
}

bool isPlainText(std::string_view text, size_t maxChars) {
    const auto cps = decode(text);
    if (!cps || cps->size() > maxChars) return false;
    for (char32_t c : *cps)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    return true;
}

bool isIdText(std::string_view text) { return !text.empty() && isPlainText(text, 64); }

std::string nameKey(std::string_view name) {
    std::string key = trimText(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace qelvo::server
