#pragma once
// The sealed form of the stored state: AES-256-GCM under the device key, a
// fresh 12-byte IV per seal, a 16-byte tag, no associated data; stored as
// standard Base64 of IV | cipher text | tag, on one line.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::state {

// The raw key. Callers wipe it (wipeKey) as soon as a seal or open is done.
using DeviceKey = std::array<unsigned char, 32>;

// A key from the cryptographic generator; nothing if the generator failed.
std::optional<DeviceKey> makeDeviceKey();
// 64 lower-case hexadecimal characters, high digit first.
std::string deviceKeyText(const DeviceKey& key);
// The key written as 64 hexadecimal characters. Upper-case digits and
// surrounding white space (a copy pasted back by hand) are accepted; anything
// else gives nothing.
std::optional<DeviceKey> parseDeviceKey(std::string_view text);
void wipeKey(DeviceKey& key);
void wipeText(std::string& text);

// Nothing only if the cipher itself failed.
std::optional<std::string> seal(std::string_view plain, const DeviceKey& key);
// The same seal into `sealed` (its content replaced), encrypting `plain` in
// place: afterwards `plain` holds cipher text. Both strings can be kept for
// the next seal, so a state of megabytes sealed on every change reuses memory
// already mapped instead of new pages. False only if the cipher failed.
bool sealInPlace(std::string& plain, const DeviceKey& key, std::string& sealed);
// Nothing for anything that is not a value sealed under `key`: not Base64,
// too short, altered, another key.
std::optional<std::string> open(std::string_view sealed, const DeviceKey& key);

std::string toBase64(std::string_view bytes);
// Strict standard Base64 with padding; nothing for any other text.
std::optional<std::string> fromBase64(std::string_view text);

}  // namespace qelvo::state
