#pragma once
// Record identifiers: a prefix naming the record kind, "_", and seven
// characters from 0-9 and a-z. Collisions are not checked; the randomness
// only has to spread well, not to be unpredictable.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace qelvo::records {

inline std::string newId(std::string_view prefix = "id") {
    static constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
    // One splitmix64 sequence per thread, started from the system source. It
    // costs a few nanoseconds an id, which counts when a file of 100k lines is read.
    thread_local std::uint64_t state = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    std::uint64_t bits = state += 0x9E3779B97F4A7C15ull;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ull;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBull;
    bits ^= bits >> 31;
    char tail[8] = {'_'};
    for (int i = 1; i < 8; ++i) {
        // 36^7 < 2^37: seven draws from one 64-bit value, by modulo; the bias
        // of 2^64 mod 36 is far below anything that matters here.
        tail[i] = alphabet[bits % alphabet.size()];
        bits /= alphabet.size();
    }
    std::string id;
    id.reserve(prefix.size() + sizeof tail);
    id.append(prefix).append(tail, sizeof tail);
    return id;
}

}  // namespace qelvo::records

// The state names the records as its own.
namespace qelvo::state {
using namespace qelvo::records;
}  // namespace qelvo::state
