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
    // `data` already written as JSON text, sent instead of `data` when set:
    // large answers skip building a tree that is only written out once.
    std::string dataText;
};

inline Reply success(nlohmann::json data = nullptr) { return {200, std::move(data), {}, 0, {}}; }

// `jsonText` must be a complete JSON value.
inline Reply successText(std::string jsonText) { return {200, nullptr, {}, 0, std::move(jsonText)}; }

inline Reply refusal(int status, std::string msg) { return {status, nullptr, std::move(msg), 0, {}}; }

inline bool isSuccess(const Reply& reply) { return reply.status < 400; }

// {"ok": true|false, "data": ..., "msg": ...}
std::string envelope(const Reply& reply);

}  // namespace qelvo::server
