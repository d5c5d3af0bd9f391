// ASS reader on any text, then the writer; reading the written script must
// give the same number of events and styles.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/subtitle/ass.h"
#include "lib/subtitle/ass_colour.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = qelvo::subtitle::parseAss(text);
    auto again = qelvo::subtitle::parseAss(qelvo::subtitle::writeAss(doc));
    if (again.events.size() != doc.events.size() || again.styles.size() != doc.styles.size())
        __builtin_trap();
    for (const auto& s : doc.styles) {
        (void)qelvo::subtitle::fromAssColour(s.primaryColour);
        (void)qelvo::subtitle::toAssColour(s.name);
    }
    return 0;
}
