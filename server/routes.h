#pragma once
// Binds the API's endpoints under /api to the service, wrapping every answer
// (the transport's own refusals included) in the JSON envelope.

#include "http_transport.h"
#include "service.h"

namespace qelvo::server {

// Finds the endpoint for a request and answers it; 404 when none matches.
// The live endpoint's answer asks the transport to register its socket in `hub`.
RequestHandler apiRoutes(Service& service, const LiveHub& hub);

// The body limit of a request: a batch of ops posted to a team's changes has
// its own, larger one.
std::size_t bodyLimit(const ConnectionLimits& limits, std::string_view method, std::string_view path);

// The envelope for a refusal with no more to say than its status.
HttpResponse statusAnswer(int status);

}  // namespace qelvo::server
