#pragma once
// A failed call to the collaboration server: the text to show and the HTTP
// status (0 when no answer came).

#include <string>

namespace qelvo::auth {

struct ApiError {
    std::string message;
    int status = 0;

    bool operator==(const ApiError&) const = default;
};

inline constexpr const char* unreachableText = "连不上服务器，请检查网络后再试";
inline constexpr const char* unreadableText = "服务器返回了无法解析的内容";

}  // namespace qelvo::auth
