// SRT reader on any text, then the writer and the line checks on what it read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/subtitle/line_checks.h"
#include "lib/subtitle/srt.h"
#include "lib/subtitle/time_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto events = qelvo::subtitle::parseSrt(text);
    auto written = qelvo::subtitle::writeSrt(events);
    auto again = qelvo::subtitle::parseSrt(written);
    // Texts read from SRT hold no empty line, so the written text reads back
    // cue for cue (sorted by start).
    if (again.size() != events.size()) __builtin_trap();
    for (const auto& e : events) {
        if (e.start < 0 || e.end < 0) __builtin_trap();
        (void)qelvo::subtitle::charsPerSecond(e.text, e.end - e.start);
        (void)qelvo::subtitle::hasLongLine(e.text);
        // Exact below 2^53; beyond that the digits are not all significant.
        if (e.start < 9007199254740992.0 &&
            qelvo::subtitle::parseSrtTime(qelvo::subtitle::formatSrtTime(e.start)) != e.start)
            __builtin_trap();
    }
    return 0;
}
