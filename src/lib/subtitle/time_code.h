#pragma once
// Time codes: SRT's HH:MM:SS,mmm (also the interface's time notation) and
// ASS's H:MM:SS.cc. Times are milliseconds; hours are never wrapped.

#include <cmath>
#include <string>
#include <string_view>

namespace qelvo::subtitle {

std::string formatSrtTime(double ms);
// The first H:M:S,f (or H:M:S.f) found in the text; 0 when there is none.
double parseSrtTime(std::string_view text);

std::string formatAssTime(double ms);
// The first H:M:S.cc found in the text, the fraction read as hundredths; 0 when none.
double parseAssTime(std::string_view text);

// Nearest whole number, a half going towards positive infinity
// (2.5 gives 3, -2.5 gives -2). x - floor(x) is exact, unlike floor(x + 0.5).
inline double roundHalfUp(double x) {
    double r = std::floor(x);
    return x - r >= 0.5 ? r + 1 : r;
}

}  // namespace qelvo::subtitle
