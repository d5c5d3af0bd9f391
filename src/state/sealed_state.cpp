/*
 * Seals a state by writing its JSON text and encrypting that, and opens one by the reverse steps.
 */
#include "sealed_state.h"

namespace qelvo::state {

std::optional<std::string> sealState(const AppState& state, const DeviceKey& key) {
    SealBuffers buffers;
    if (!sealState(state, key, buffers)) return std::nullopt;
    return std::move(buffers.sealed);
}

bool sealState(const AppState& state, const DeviceKey& key, SealBuffers& buffers) {
    writeJsonText(state, buffers.work);
    // Sealing overwrites the JSON text in `work`, so each seal has to write it afresh.
    return sealInPlace(buffers.work, key, buffers.sealed);
}

std::optional<Json> openState(std::string_view sealed, const DeviceKey& key) {
    auto plain = open(sealed, key);
    if (!plain) return std::nullopt;
    // Malformed text yields a discarded value instead of an exception, and the object check below
    // rejects that too.
    Json parsed = Json::parse(*plain, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace qelvo::state
