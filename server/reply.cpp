#include "reply.h"

namespace qelvo::server {

using nlohmann::json;

std::string envelope(const Reply& reply)
{
    const bool ok = isSuccess(reply);
    json body = {{"ok", ok}, {"data", ok ? reply.data : json(nullptr)}, {"msg", reply.msg}};
    // Invalid UTF-8 cannot reach here (inputs are checked), but a reply must never throw.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace qelvo::server
