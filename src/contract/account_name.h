#pragma once
// The account-name rule: the registration form checks it before sending and
// the server checks it again, so both read it from here.

#include "lib/text/utf8.h"

#include <string_view>

namespace qelvo::contract {

inline constexpr const char* accountNameRuleText = "用户名需 2–24 位，仅限中英文、数字、下划线";

// 2 to 24 characters, each an ASCII letter or digit, an underscore or a CJK
// ideograph U+4E00 to U+9FA5. The name is checked as given: callers trim.
inline bool isValidAccountName(std::string_view name) {
    const auto characters = text::codePoints(name);
    if (!characters || characters->size() < 2 || characters->size() > 24) return false;
    for (char32_t c : *characters) {
        const bool ascii =
            (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
        if (!ascii && !(c >= 0x4E00 && c <= 0x9FA5)) return false;
    }
    return true;
}

}  // namespace qelvo::contract
