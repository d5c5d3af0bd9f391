#pragma once
// Which legacy East Asian encoding a text's bytes are in, by the detector
// of Debian's libuchardet.

#include <string_view>

namespace qelvo::subtitle {

// One of "GB18030", "Big5", "Shift-JIS", "EUC-JP" and "EUC-KR"; "GB18030"
// when the detector is unsure or names another encoding.
std::string_view detectLegacyEncoding(std::string_view bytes);

}  // namespace qelvo::subtitle
