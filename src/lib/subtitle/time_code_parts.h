#pragma once
// Splitting a whole, non-negative number of milliseconds into the fields of a
// time code, shared by both notations and by the writers that size their output.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/subtitle/number_text.h"
#include "lib/subtitle/time_code.h"

namespace qelvo::subtitle::detail {

struct TimeParts {
    std::uint64_t hours = 0;
    unsigned minutes = 0;
    unsigned seconds = 0;
    unsigned millis = 0;
};

// Times beyond 2^63 ms (some 292 million years) are held there; a time that is
// not a number at all counts as 0.
inline TimeParts splitMillis(double wholeMs) {
    constexpr double limit = 9223372036854775807.0;
    if (!(wholeMs > 0)) wholeMs = 0;
    if (wholeMs >= limit) wholeMs = limit;
    auto v = static_cast<std::uint64_t>(wholeMs);
    TimeParts t;
    t.hours = v / 3600000;
    v %= 3600000;
    t.minutes = static_cast<unsigned>(v / 60000);
    v %= 60000;
    t.seconds = static_cast<unsigned>(v / 1000);
    t.millis = static_cast<unsigned>(v % 1000);
    return t;
}

inline std::size_t hoursWidth(std::uint64_t hours) {
    std::size_t n = decimalDigits(hours);
    return n < 2 ? 2 : n;
}

// HH:MM:SS plus `sep` and the fraction of `fractionDigits` digits (3 ms or 2 cs).
inline std::size_t timeCodeLength(const TimeParts& t, unsigned fractionDigits) {
    return hoursWidth(t.hours) + 7 + fractionDigits;
}

inline char* writeTimeCode(char* out, const TimeParts& t, char sep, unsigned fractionDigits) {
    out = writeDecimal(out, t.hours, 2);
    *out++ = ':';
    out = writeTwoDigits(out, t.minutes);
    *out++ = ':';
    out = writeTwoDigits(out, t.seconds);
    *out++ = sep;
    if (fractionDigits == 3) return writeDecimal(out, t.millis, 3);
    return writeTwoDigits(out, t.millis / 10);
}

// The SRT form: a sign for negative times, then the rounded absolute value.
struct SrtTime {
    bool negative;
    TimeParts parts;
    explicit SrtTime(double ms) : negative(ms < 0), parts(splitMillis(std::fabs(roundHalfUp(ms)))) {}
    std::size_t length() const { return (negative ? 1 : 0) + timeCodeLength(parts, 3); }
    char* write(char* out) const {
        if (negative) *out++ = '-';
        return writeTimeCode(out, parts, ',', 3);
    }
};

// The ASS form: negative times are held at 0, the fraction cut to hundredths.
struct AssTime {
    TimeParts parts;
    explicit AssTime(double ms) : parts(splitMillis(roundHalfUp(ms))) {}
    std::size_t length() const { return timeCodeLength(parts, 2); }
    char* write(char* out) const { return writeTimeCode(out, parts, '.', 2); }
};

}  // namespace qelvo::subtitle::detail
