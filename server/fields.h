#pragma once
// Reading fields of a request body. A field of the wrong type is a BadRequest;
// a missing field is nothing.

#include "service.h"

#include <optional>
#include <string>

namespace qelvo::server {

inline void requireObject(const nlohmann::json& body) {
    if (!body.is_object()) throw BadRequest{"请求内容格式不正确"};
}

inline std::optional<std::string> textField(const nlohmann::json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw BadRequest{std::string("「") + name + "」的格式不正确"};
    return it->get<std::string>();
}

inline std::optional<bool> boolField(const nlohmann::json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_boolean()) throw BadRequest{std::string("「") + name + "」的格式不正确"};
    return it->get<bool>();
}

}  // namespace qelvo::server
