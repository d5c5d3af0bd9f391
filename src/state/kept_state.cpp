/*
 * Stores a sealed state unchanged under a key made from a UTC time in milliseconds.
 */
#include "kept_state.h"

#include <cstdio>
#include <ctime>

namespace qelvo::state {

std::string keptStateKey(std::int64_t unixMillis) {
    // 1714566896789 splits into 1714566896 seconds and 789 milliseconds, giving
    // 2024-05-01T12:34:56.789Z.
    std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    // The zero-padded fixed widths make text order equal time order.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(unixMillis % 1000));
    return keptStatePrefix + std::string(text);
}

bool keepStateAside(platform::KeyValueStorage& storage, const std::string& sealed, std::int64_t unixMillis) {
    return storage.write(keptStateKey(unixMillis), sealed);
}

}  // namespace qelvo::state
