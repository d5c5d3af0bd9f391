#pragma once
// Case of ASCII letters only: for names machines read (URL schemes, host
// names, file extensions, format names), never for what users wrote.

#include <string>
#include <string_view>

namespace qelvo::text {

std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);

}  // namespace qelvo::text
