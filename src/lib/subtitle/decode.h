#pragma once
// Text of a subtitle file's bytes: UTF-8 (a leading byte-order mark is not
// text), or GB18030 when the UTF-8 reading has any U+FFFD in it (an invalid
// sequence, or a replacement character really in the file). One leading
// U+FEFF is then removed. Never fails; the result is valid UTF-8.

#include <string>
#include <string_view>

namespace qelvo::subtitle {

std::string decodeSubtitleBytes(std::string_view bytes);

// The pieces, for callers and tests that need one reading alone.
// `clean` tells whether the bytes were valid UTF-8 without U+FFFD; invalid
// sequences become U+FFFD, one per maximal broken part as browsers do.
std::string decodeUtf8(std::string_view bytes, bool* clean = nullptr);
// Invalid or cut-off sequences become U+FFFD; nothing when the system has no GB18030 decoder.
bool decodeGb18030(std::string_view bytes, std::string& out);

}  // namespace qelvo::subtitle
