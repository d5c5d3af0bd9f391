#include "lib/subtitle/decode.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qelvo::subtitle {
namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the UTF-8 sequence at p: `valid` with its full length, or not
// valid with the length of its broken part (at least 1) to replace.
struct Sequence {
    bool valid;
    std::size_t length;
};

Sequence sequenceAt(const unsigned char* p, std::size_t n) {
    unsigned char b = p[0];
    if (b < 0x80) return {true, 1};
    std::size_t need;
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
    } else {
        return {false, 1};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= n || p[i] < lower || p[i] > upper) return {false, i};
        lower = 0x80;
        upper = 0xBF;
    }
    return {true, need + 1};
}

bool asciiWord(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// Whether the bytes are valid UTF-8 holding no U+FFFD.
bool cleanUtf8(std::string_view bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        if (i + 8 <= n && asciiWord(p + i)) {
            i += 8;
            continue;
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        Sequence s = sequenceAt(p + i, n - i);
        if (!s.valid) return false;
        if (s.length == 3 && p[i] == 0xEF && p[i + 1] == 0xBF && p[i + 2] == 0xBD) return false;
        i += s.length;
    }
    return true;
}

void dropLeading(std::string& text, std::string_view prefix) {
    if (std::string_view(text).starts_with(prefix)) text.erase(0, prefix.size());
}

}  // namespace

std::string decodeUtf8(std::string_view bytes, bool* clean) {
    if (bytes.starts_with(bom)) bytes.remove_prefix(bom.size());
    bool ok = cleanUtf8(bytes);
    if (clean) *clean = ok;
    if (ok) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        Sequence s = sequenceAt(p + i, bytes.size() - i);
        if (s.valid)
            out.append(bytes.data() + i, s.length);
        else
            out.append(replacement);
        i += s.length;
    }
    return out;
}

bool decodeGb18030(std::string_view bytes, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    out.clear();
    // Each GB18030 byte gives at most two UTF-8 bytes (two-byte codes give
    // three, four-byte codes at most four); a replacement takes three per byte.
    std::size_t capacity = bytes.size() * 3 + 16;
    out.resize(capacity);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t dstLeft = capacity;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            // Cannot happen with the capacity above; stop rather than loop.
            break;
        }
        // EILSEQ (invalid) or EINVAL (cut off at the end): replace one byte, go on.
        std::memcpy(dst, replacement.data(), replacement.size());
        dst += replacement.size();
        dstLeft -= replacement.size();
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(capacity - dstLeft);
    return true;
}

std::string decodeSubtitleBytes(std::string_view bytes) {
    bool clean = false;
    std::string text = decodeUtf8(bytes, &clean);
    if (!clean) decodeGb18030(bytes, text);
    dropLeading(text, bom);  // one U+FEFF
    return text;
}

}  // namespace qelvo::subtitle
