#include "lib/subtitle/decode.h"

#include "lib/text/utf8.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qelvo::subtitle {
namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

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
        text::Utf8Sequence s = text::utf8SequenceAt(bytes, i);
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
    for (std::size_t i = 0; i < bytes.size();) {
        text::Utf8Sequence s = text::utf8SequenceAt(bytes, i);
        if (s.valid)
            out.append(bytes.data() + i, s.length);
        else
            out.append(text::replacementCharacter);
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
        std::memcpy(dst, text::replacementCharacter.data(), text::replacementCharacter.size());
        dst += text::replacementCharacter.size();
        dstLeft -= text::replacementCharacter.size();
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
