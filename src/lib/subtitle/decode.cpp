/*
 * Turns the bytes of a subtitle file into UTF-8 text and reports which encoding was used. A
 * recognised encoding name from the caller decides first, then a UTF-16 byte order mark, then a
 * check for valid UTF-8, and only when that fails the legacy detection. UTF-8 and UTF-16 are
 * decoded here, the legacy encodings through iconv. Undecodable input becomes replacement
 * characters instead of an error, so the caller gets text in every case.
 */
#include "lib/subtitle/decode.h"

#include "lib/subtitle/detect_encoding.h"
#include "lib/text/ascii_case.h"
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
    // Copied because p need not be aligned for a 64-bit read. The mask tests the top bit of all
    // eight bytes, so the machine's byte order does not matter.
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// Whether the bytes are valid UTF-8 holding no U+FFFD.
bool cleanUtf8(std::string_view bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        // Subtitle files are largely ASCII in their markup and times, so eight bytes are skipped
        // at once where possible; the last few bytes and mixed words go one by one.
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
        // These three bytes are U+FFFD itself. Its presence makes the text count as not clean,
        // which sends a file with no named encoding to the legacy detection.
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
        // An invalid sequence is replaced as a whole and skipped by its length, which must be
        // above zero for the loop to end.
        i += s.length;
    }
    return out;
}

namespace {

// The iconv names read for each legacy encoding: the Windows code pages are
// supersets that the tools writing such files use.
const char* iconvName(std::string_view encoding) {
    if (encoding == "Big5") return "BIG5-HKSCS";
    if (encoding == "Shift-JIS") return "CP932";
    if (encoding == "EUC-JP") return "EUC-JP";
    if (encoding == "EUC-KR") return "CP949";
    // GB18030 itself ends up here, as does any name not listed above.
    return "GB18030";
}

// Expects no surrogates; decodeUtf16 joins or replaces them first. U+4E2D falls in the three-byte
// range and gives E4 B8 AD.
void appendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Lower case without hyphens and underscores: "Shift_JIS" and "shift-jis" meet.
std::string looseName(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_') out.push_back(text::asciiLower(c));
    return out;
}

}  // namespace

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    // Needs both bytes i and i + 1 to be inside the input; the loop conditions below see to that.
    auto unit = [&](std::size_t i) {
        auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    std::string out;
    // A two-byte unit gives at most three bytes of UTF-8, and a surrogate pair turns four bytes
    // into four.
    out.reserve(bytes.size() * 3 / 2);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
                appendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is then read in its
        // own right.
        if (c >= 0xD800 && c <= 0xDFFF)
            out.append(text::replacementCharacter);
        else
            appendCodePoint(out, c);
    }
    // An odd byte at the end is half a unit.
    if (i < bytes.size()) out.append(text::replacementCharacter);
    return out;
}

bool decodeLegacy(std::string_view bytes, std::string_view encoding, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", iconvName(encoding));
    // Returning before out is touched lets a caller keep the text it already has there.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    out.clear();
    // A byte of these encodings gives at most two UTF-8 bytes (two-byte codes
    // give three, four-byte codes at most four); a replacement takes three per byte.
    std::size_t capacity = bytes.size() * 3 + 16;
    out.resize(capacity);
    // iconv takes a non-const pointer but does not change the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t dstLeft = capacity;
    while (inLeft > 0) {
        // Success means all input was consumed. After an error, in and dst stand where the
        // conversion stopped, so the loop can carry on from there.
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            // Cannot happen with the capacity above; stop rather than loop.
            break;
        }
        // EILSEQ (invalid) or EINVAL (cut off at the end): replace one byte, go on.
        std::memcpy(dst, text::replacementCharacter.data(), text::replacementCharacter.size());
        dst += text::replacementCharacter.size();
        dstLeft -= text::replacementCharacter.size();
        // Only one byte is skipped, so a valid character starting right after it is still read.
        ++in;
        --inLeft;
        // Puts the converter back into its initial state, so that the failed sequence does not
        // affect what follows.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(capacity - dstLeft);
    return true;
}

std::optional<std::string_view> encodingNamed(std::string_view name) {
    std::string loose = looseName(name);
    if (loose == "gbk" || loose == "gb2312" || loose == "cp936") return "GB18030";
    if (loose == "sjis" || loose == "cp932") return "Shift-JIS";
    // A UTF-16 name without a byte order is taken as little endian.
    if (loose == "utf16") return "UTF-16LE";
    for (std::string_view known : subtitleEncodings)
        if (looseName(known) == loose) return known;
    // An unknown name is no error: decodeSubtitleFile then chooses from the bytes.
    return std::nullopt;
}

DecodedText decodeSubtitleFile(std::string_view bytes, std::string_view encoding) {
    DecodedText d;
    auto chosen = encodingNamed(encoding);
    if (!chosen) {
        if (bytes.starts_with("\xFF\xFE"))
            chosen = "UTF-16LE";
        else if (bytes.starts_with("\xFE\xFF"))
            chosen = "UTF-16BE";
    }
    if (chosen == "UTF-16LE" || chosen == "UTF-16BE") {
        d.encoding = *chosen;
        bool bigEndian = chosen == "UTF-16BE";
        // The mark is not text, as in UTF-8; one more U+FEFF goes below.
        if (bytes.starts_with(bigEndian ? "\xFE\xFF" : "\xFF\xFE")) bytes.remove_prefix(2);
        d.text = decodeUtf16(bytes, bigEndian);
    } else if (chosen && chosen != "UTF-8") {
        d.encoding = *chosen;
        if (!decodeLegacy(bytes, d.encoding, d.text)) d.text = decodeUtf8(bytes);
    } else {
        bool clean = false;
        d.text = decodeUtf8(bytes, &clean);
        d.encoding = "UTF-8";
        // Detection runs only if no encoding was named. For a file named as UTF-8, bad bytes stay
        // replacement characters.
        if (!clean && !chosen) {
            d.encoding = detectLegacyEncoding(bytes);
            // If iconv cannot open the detected encoding, the UTF-8 decoding from above is still
            // in d.text, and the reported name goes back to match it.
            if (!decodeLegacy(bytes, d.encoding, d.text)) d.encoding = "UTF-8";
        }
    }
    dropLeading(d.text, bom);  // one U+FEFF
    return d;
}

std::string decodeSubtitleBytes(std::string_view bytes) { return decodeSubtitleFile(bytes).text; }

}  // namespace qelvo::subtitle
