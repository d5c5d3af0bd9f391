#include "lib/subtitle/time_code.h"

#include <cmath>
#include <cstdint>

#include "lib/subtitle/time_code_parts.h"
#include "lib/text/trim.h"

namespace qelvo::subtitle {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at s[i]; returns the index after it (== i when none).
// Whole numbers are exact up to 17 digits; longer runs go on in floating point.
std::size_t digitRun(std::string_view s, std::size_t i, double& value) {
    std::uint64_t whole = 0;
    std::size_t j = i;
    for (; j < s.size() && j - i < 17 && isDigit(s[j]); ++j)
        whole = whole * 10 + static_cast<unsigned>(s[j] - '0');
    value = static_cast<double>(whole);
    for (; j < s.size() && isDigit(s[j]); ++j) value = value * 10 + (s[j] - '0');
    return j;
}

struct Clock {
    double hours, minutes, seconds;
    std::string_view fraction;
};

// Finds the first "digits:digits:digits<sep>digits". A match can only begin
// where a run of digits begins, and each number is the whole run.
bool findClock(std::string_view s, bool commaAllowed, Clock& out) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isDigit(s[i]) || (i > 0 && isDigit(s[i - 1]))) continue;
        std::size_t j = digitRun(s, i, out.hours);
        if (j >= s.size() || s[j] != ':') continue;
        std::size_t k = digitRun(s, j + 1, out.minutes);
        if (k == j + 1 || k >= s.size() || s[k] != ':') continue;
        std::size_t m = digitRun(s, k + 1, out.seconds);
        if (m == k + 1 || m >= s.size() || !(s[m] == '.' || (commaAllowed && s[m] == ','))) continue;
        std::size_t f = m + 1;
        while (f < s.size() && isDigit(s[f])) ++f;
        if (f == m + 1) continue;
        out.fraction = s.substr(m + 1, f - m - 1);
        return true;
    }
    return false;
}

double clockMillis(const Clock& c, double fractionMs) {
    double ms = c.hours * 3600000 + c.minutes * 60000 + c.seconds * 1000 + fractionMs;
    // Only absurdly long digit runs overflow; they are no recognisable time.
    return std::isfinite(ms) ? ms : 0;
}

}  // namespace

std::string formatSrtTime(double ms) {
    detail::SrtTime t(ms);
    std::string out(t.length(), '\0');
    t.write(out.data());
    return out;
}

double parseSrtTime(std::string_view text) {
    Clock c;
    if (!findClock(text::trim(text), true, c)) return 0;
    // The fraction is read as milliseconds from its first three digits, padded right.
    double fractionMs = 0;
    for (std::size_t i = 0; i < 3; ++i)
        fractionMs = fractionMs * 10 + (i < c.fraction.size() ? c.fraction[i] - '0' : 0);
    return clockMillis(c, fractionMs);
}

std::string formatAssTime(double ms) {
    detail::AssTime t(ms);
    std::string out(t.length(), '\0');
    t.write(out.data());
    return out;
}

double parseAssTime(std::string_view text) {
    Clock c;
    if (!findClock(text::trim(text), false, c)) return 0;
    double hundredths = 0;
    digitRun(c.fraction, 0, hundredths);
    return clockMillis(c, hundredths * 10);
}

}  // namespace qelvo::subtitle
