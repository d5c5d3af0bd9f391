#include "reply.h"

namespace qelvo::server {

using nlohmann::json;

std::string envelope(const Reply& reply) {
    // Written out directly: wrapping `data` in a json object would copy it, and
    // a team list can be large. Invalid UTF-8 cannot reach here (inputs are
    // checked), but a reply must never throw.
    const bool ok = isSuccess(reply);
    std::string out;
    out.reserve(reply.dataText.size() + reply.msg.size() + 64);
    out += ok ? R"({"ok":true,"data":)" : R"({"ok":false,"data":)";
    if (!ok)
        out += "null";
    else if (!reply.dataText.empty())
        out += reply.dataText;
    else
        out += reply.data.dump(-1, ' ', false, json::error_handler_t::replace);
    out += R"(,"msg":)";
    out += json(reply.msg).dump(-1, ' ', false, json::error_handler_t::replace);
    out += '}';
    return out;
}

}  // namespace qelvo::server
