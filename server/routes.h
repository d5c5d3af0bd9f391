#pragma once
// Binds the API's endpoints under /api to the service, wrapping every answer
// (the transport's own refusals included) in the JSON envelope.

#include "http_transport.h"
#include "service.h"

namespace qelvo::server {

// Finds the endpoint for a request and answers it; 404 when none matches.
RequestHandler apiRoutes(Service& service);

// The envelope for a refusal with no more to say than its status.
HttpResponse statusAnswer(int status);

}  // namespace qelvo::server
