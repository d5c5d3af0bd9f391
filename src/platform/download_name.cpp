/*
 * Turns an untrusted name into one usable as a single file name, then derives numbered variants of
 * it. Both steps split the name at the same extension, so shortening and numbering keep it at the
 * end. Numbering neither cleans nor shortens, so it expects a name already made safe: 240 bytes
 * plus " (2147483647)" is 253.
 */
#include "download_name.h"

#include "lib/text/ascii_case.h"
#include "lib/text/utf8.h"

#include <array>

namespace qelvo::platform {

namespace {

// Leaves room for " (n)" within the usual 255-byte limit of a file name.
constexpr std::size_t maxNameBytes = 240;

// Where the extension starts, or npos: the last dot, not a leading one, and
// one dot earlier for ".tar.gz"-like names.
std::size_t extensionStart(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    static constexpr std::array<std::string_view, 6> compressed = {".gz", ".bz2", ".xz", ".zst", ".lz", ".z"};
    // With "a.tar.gz" the dot is at 5 and the result is 1; `dot >= 5` keeps `dot - 4` in range and
    // the stem non-empty.
    for (std::string_view c : compressed)
        if (text::equalsLowerAscii(name.substr(dot), c) && dot >= 5 &&
            text::equalsLowerAscii(name.substr(dot - 4, 4), ".tar"))
            return dot - 4;
    return dot;
}

}  // namespace

std::string safeFileName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and become "_".
        auto u = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
    }
    if (out.empty() || out == "." || out == "..") return "download";
    if (out.size() <= maxNameBytes) return out;
    std::size_t ext = extensionStart(out);
    std::string_view extension =
        ext == std::string::npos ? std::string_view() : std::string_view(out).substr(ext);
    // An extension over 120 bytes is cut like ordinary text, so it can't crowd out the stem.
    if (extension.size() > maxNameBytes / 2) extension = {};
    std::string_view stem = std::string_view(out).substr(0, out.size() - extension.size());
    return std::string(text::cutToBytes(stem, maxNameBytes - extension.size())) + std::string(extension);
}

std::string numberedFileName(std::string_view name, int n) {
    if (n <= 0) return std::string(name);
    std::size_t ext = extensionStart(name);
    std::string_view stem = ext == std::string_view::npos ? name : name.substr(0, ext);
    std::string_view extension = ext == std::string_view::npos ? std::string_view() : name.substr(ext);
    return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

}  // namespace qelvo::platform
