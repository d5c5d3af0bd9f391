#pragma once
// Text of a subtitle file's bytes. The encoding is the one a byte-order mark
// names (UTF-8, UTF-16 LE or BE), else UTF-8 when the bytes are valid UTF-8
// without U+FFFD, else what the detector finds among GB18030, Big5,
// Shift-JIS, EUC-JP and EUC-KR, GB18030 when it is unsure. One leading U+FEFF
// is then removed. Never fails; the result is valid UTF-8.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::subtitle {

// The encodings a file can be read in, by the names shown to the user.
inline constexpr std::array<std::string_view, 8> subtitleEncodings = {
    "UTF-8", "UTF-16LE", "UTF-16BE", "GB18030", "Big5", "Shift-JIS", "EUC-JP", "EUC-KR"};

// The name in `subtitleEncodings` that `name` means (any case; "GBK",
// "Shift_JIS", "SJIS" and names without the hyphen are understood too).
std::optional<std::string_view> encodingNamed(std::string_view name);

struct DecodedText {
    std::string text;
    std::string_view encoding;  // one of `subtitleEncodings`
};

// Reads the bytes in `encoding` (a name of `subtitleEncodings`), or in the
// detected one when it is empty or not such a name.
DecodedText decodeSubtitleFile(std::string_view bytes, std::string_view encoding = {});
std::string decodeSubtitleBytes(std::string_view bytes);

// The pieces, for callers and tests that need one reading alone.
// `clean` tells whether the bytes were valid UTF-8 without U+FFFD; invalid
// sequences become U+FFFD, one per maximal broken part as browsers do.
std::string decodeUtf8(std::string_view bytes, bool* clean = nullptr);
// Invalid or lone surrogates and a cut-off last byte become U+FFFD.
std::string decodeUtf16(std::string_view bytes, bool bigEndian);
// Through iconv; invalid or cut-off sequences become U+FFFD. Nothing when the
// system has no such decoder.
bool decodeLegacy(std::string_view bytes, std::string_view encoding, std::string& out);

}  // namespace qelvo::subtitle
