#include "account_rules.h"

#include "lib/text/trim.h"

#include <cstddef>
#include <vector>

namespace qelvo::auth {

namespace {

constexpr char32_t invalid = 0xFFFD;

// The characters of a UTF-8 text; a broken sequence counts as one invalid character.
std::vector<char32_t> characters(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(invalid);
            ++i;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool ok = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = ok && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        out.push_back(ok ? c : invalid);
        i += ok ? length : 1;
    }
    return out;
}

bool isAccountNameCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
           (c >= 0x4E00 && c <= 0x9FA5);
}

}  // namespace

bool isValidAccountName(std::string_view name) {
    const auto chars = characters(text::trim(name));
    if (chars.size() < 2 || chars.size() > 24) return false;
    for (char32_t c : chars)
        if (!isAccountNameCharacter(c)) return false;
    return true;
}

bool isLongEnoughPassword(std::string_view password) { return characters(password).size() >= 6; }

std::optional<std::string> loginProblem(std::string_view username, std::string_view password) {
    if (text::trim(username).empty() || password.empty()) return "请填写用户名与密码";
    return std::nullopt;
}

std::optional<std::string> registerProblem(const RegisterFields& fields) {
    if (!isValidAccountName(fields.username)) return "用户名需 2–24 位，仅限中英文、数字、下划线";
    if (!isLongEnoughPassword(fields.password)) return "密码至少 6 位";
    if (fields.confirmation != fields.password) return "两次输入的密码不一致";
    if (fields.identity == "member" && fields.groupId.empty()) return "请选择要加入的字幕组";
    if (fields.identity == "manager" && text::trim(fields.groupName).empty())
        return "请填写要创建的字幕组名称";
    return std::nullopt;
}

std::optional<std::string> passwordChangeProblem(std::string_view currentPassword,
                                                 std::string_view newPassword,
                                                 std::string_view confirmation) {
    if (currentPassword.empty()) return "请填写当前密码";
    if (!isLongEnoughPassword(newPassword)) return "新密码至少 6 位";
    if (confirmation != newPassword) return "两次输入的新密码不一致";
    return std::nullopt;
}

}  // namespace qelvo::auth
