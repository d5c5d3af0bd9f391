#pragma once
// Stored states that could not be opened, kept aside before the program
// falls back to the seed: the next save would otherwise destroy the only
// copy of work that a recovered device key might still open.

#include <cstdint>
#include <string>
#include "platform/key_value_storage.h"

namespace qelvo::state {

// Each kept value is stored as it was, under this prefix and the UTC time it
// was kept ("qelvo.state.v1.kept.2024-05-01T12:34:56.789Z"), so names sort by time.
inline constexpr const char* keptStatePrefix = "qelvo.state.v1.kept.";

std::string keptStateKey(std::int64_t unixMillis);

// False when the value could not be stored (then nothing may be written over it).
bool keepStateAside(platform::KeyValueStorage& storage, const std::string& sealed, std::int64_t unixMillis);

}  // namespace qelvo::state
