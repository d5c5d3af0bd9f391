// Decoding any bytes gives valid UTF-8, and importing that text never fails.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/subtitle/ass.h"
#include "lib/subtitle/decode.h"
#include "lib/subtitle/read_text.h"
#include "lib/subtitle/srt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text = qelvo::subtitle::decodeSubtitleBytes(bytes);
    // Valid UTF-8 reads back as itself (apart from a leading mark, which the UTF-8 reading drops).
    std::string_view expected = text;
    if (expected.starts_with("\xEF\xBB\xBF")) expected.remove_prefix(3);
    if (qelvo::subtitle::decodeUtf8(text) != expected) __builtin_trap();
    auto doc = qelvo::subtitle::readSubtitleText(text, "fuzz");
    (void)(doc.format == "ass" ? qelvo::subtitle::writeAss(doc) : qelvo::subtitle::writeSrt(doc.events));
    return 0;
}
