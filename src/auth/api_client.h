#pragma once
// The one way to the collaboration server: `apiRequest` sends a JSON request
// to the base URL followed by the path and hands the outcome to the UI
// thread. Requests run concurrently on one worker thread that drives libcurl's
// multi interface: one thread serves any number of requests in flight (a
// logout nobody waits for, a slow restore, administration calls that do not
// wait for one another) and keeps connections and TLS sessions for reuse.

#include "api_error.h"
#include "platform/dispatcher.h"
#include "platform/lifetime_guard.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::auth {

enum class Method { Get, Post, Patch, Delete };

struct ApiRequest {
    Method method = Method::Get;
    std::string path;                    // appended to the base URL, e.g. "/session"
    std::optional<std::string> token;    // sent as a bearer token when given
    std::optional<nlohmann::json> body;  // sent as the JSON body when given
};

// `data` when ok, else `error`.
struct ApiOutcome {
    bool ok = false;
    nlohmann::json data;
    ApiError error;
};

struct ApiLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
};

// Reads one answer of the server: the envelope decides, not the status.
ApiOutcome readResponse(long httpStatus, std::string_view body);

// A path segment made of a server id, percent-encoded so that no id can
// reach another path.
std::string pathSegment(std::string_view id);

class ApiClient {
public:
    using Done = std::function<void(ApiOutcome)>;

    // Requests to a base URL that serverUrlProblem refuses fail with that
    // reason and status 0, without leaving the machine.
    ApiClient(platform::Dispatcher& ui, std::string baseUrl, ApiLimits limits = {});
    // Abandons the requests in flight; their `done` never runs.
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const std::string& baseUrl() const { return baseUrl_; }

    // UI thread. `done` runs later on the UI thread, exactly once unless the
    // client is destroyed first.
    void apiRequest(ApiRequest request, Done done);

    struct Worker;

private:
    platform::Dispatcher& ui_;
    ApiLimits limits_;
    std::string baseUrl_;
    std::string urlProblem_;
    bool local_ = false;
    std::unique_ptr<Worker> worker_;
    platform::LifetimeGuard guard_;
};

}  // namespace qelvo::auth
