#pragma once
// The whole state as stored: its JSON text, sealed under the device key.

#include <optional>
#include <string>
#include <string_view>
#include "cipher.h"
#include "json.h"
#include "json_text.h"
#include "records/records.h"

namespace qelvo::state {

inline constexpr const char* stateKey = "qelvo.state.v1";

// Nothing only if the cipher failed.
std::optional<std::string> sealState(const AppState& state, const DeviceKey& key);

// What a writer keeps from one seal to the next. Sealing a state of
// megabytes into new memory each time costs the page faults of all that
// memory on every save (at 20k lines, most of a save); kept buffers are
// mapped once.
struct SealBuffers {
    std::string work;    // the JSON text, then its cipher text
    std::string sealed;  // the stored form
};

// The same seal into `buffers.sealed`. False only if the cipher failed.
bool sealState(const AppState& state, const DeviceKey& key, SealBuffers& buffers);
// The stored JSON object; nothing when the text cannot be opened with `key`,
// is not UTF-8 JSON, or is JSON but not an object.
std::optional<Json> openState(std::string_view sealed, const DeviceKey& key);

}  // namespace qelvo::state
