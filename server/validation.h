#pragma once
// Rules for the texts that clients send: account names, passwords, display
// names and group names. Every text is checked as UTF-8; invalid UTF-8 and
// control characters are refused.

#include <optional>
#include <string>
#include <string_view>

namespace qelvo::server {

// Number of code points, or nothing when `text` is not valid UTF-8.
std::optional<size_t> codePointCount(std::string_view text);

// At least 6 and at most 256 characters; spaces count.
bool isValidPassword(std::string_view password);

// Valid UTF-8 of at most `maxChars` characters without control characters.
bool isPlainText(std::string_view text, size_t maxChars);

// An id sent by a client (in a path or a body): 1 to 64 plain characters.
// Anything else cannot name a stored record and never reaches the database.
bool isIdText(std::string_view text);

inline constexpr size_t maxGroupNameChars = 40;
inline constexpr size_t maxDisplayNameChars = 24;

// The key under which names are unique: trimmed, ASCII letters folded to lower case.
std::string nameKey(std::string_view name);

}  // namespace qelvo::server
