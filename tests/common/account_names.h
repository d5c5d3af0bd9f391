#pragma once
// Account names and whether they are valid: one list, checked against both
// the forms' rule (client) and the server's, which must agree.

#include <string>
#include <vector>

namespace qelvo::testing {

struct AccountNameCase {
    std::string name;
    bool valid;
};

inline const std::vector<AccountNameCase>& accountNameCases() {
    static const std::vector<AccountNameCase> cases = {
        {"ab", true},
        {"a", false},
        {std::string(24, 'x'), true},
        {std::string(25, 'x'), false},
        {"Xiao_Lin_01", true},
        {"小林", true},
        {"翻译_01", true},
        {"一龥", true},            // U+4E00 and U+9FA5, the ends of the range
        {"\xE9\xBE\xA6x", false},  // U+9FA6, just past it
        {"a-b", false},
        {"a b", false},
        {"ａｂ", false},  // full-width letters are not ASCII
        {"\xFF\xFE"
         "ab",
         false},  // broken UTF-8
        {"ab\xff", false},
        {"林\xE3\x80\x80", false},  // ideographic space inside
        {"", false},
    };
    return cases;
}

}  // namespace qelvo::testing
