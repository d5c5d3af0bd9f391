#pragma once
// The answer to one API call before it is wrapped in the envelope
// {"ok", "data", "msg"}: a success carries data, a refusal a message.

#include <nlohmann/json.hpp>

#include <string>

namespace qelvo::server {

struct Reply {
    int status = 200;
    nlohmann::json data;
    std::string msg;
    int retryAfterSeconds = 0;  // sent as Retry-After when set
};

inline Reply success(nlohmann::json data = nullptr) { return {200, std::move(data), {}, 0}; }

inline Reply refusal(int status, std::string msg) { return {status, nullptr, std::move(msg), 0}; }

inline bool isSuccess(const Reply& reply) { return reply.status < 400; }

// {"ok": true|false, "data": ..., "msg": ...}
std::string envelope(const Reply& reply);

}  // namespace qelvo::server
