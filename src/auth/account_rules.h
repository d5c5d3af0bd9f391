#pragma once
// The checks the account forms run before anything is sent: sign-in,
// registration and the own password change. Each gives the text to show
// for the first rule broken, or nothing when the form may be sent.

#include <optional>
#include <string>
#include <string_view>

namespace qelvo::auth {

// 2 to 24 characters after trimming, each an ASCII letter or digit, an
// underscore or a CJK ideograph U+4E00 to U+9FA5.
bool isValidAccountName(std::string_view name);

// At least 6 characters; spaces count.
bool isLongEnoughPassword(std::string_view password);

std::optional<std::string> loginProblem(std::string_view username, std::string_view password);

struct RegisterFields {
    std::string username;
    std::string password;
    std::string confirmation;
    std::string identity;  // "member" or "manager"
    std::string groupId;
    std::string groupName;
};

std::optional<std::string> registerProblem(const RegisterFields& fields);

std::optional<std::string> passwordChangeProblem(std::string_view currentPassword,
                                                 std::string_view newPassword, std::string_view confirmation);

}  // namespace qelvo::auth
