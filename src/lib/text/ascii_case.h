#pragma once
// Case of ASCII letters only: for names machines read (URL schemes, host
// names, file extensions, format names), never for what users wrote.

#include <string>
#include <string_view>

namespace qelvo::text {

std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);

// Inline: the subtitle reader calls it for every character of a header.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `s` is `lower` (written in lower case) with ASCII case ignored.
bool equalsLowerAscii(std::string_view s, std::string_view lower);
bool containsLowerAscii(std::string_view s, std::string_view lower);

}  // namespace qelvo::text
