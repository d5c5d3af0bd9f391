#pragma once
// Wall-clock time for `createdAt` stamps, passed into the builders and the
// store so tests can fix it.

#include <chrono>
#include <cstdint>
#include <functional>

namespace qelvo::state {

using Clock = std::function<std::int64_t()>;

// Milliseconds since the Unix epoch.
inline std::int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace qelvo::state
