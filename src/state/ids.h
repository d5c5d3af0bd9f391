#pragma once
// Record identifiers: a prefix naming the record kind, "_", and seven
// characters from 0-9 and a-z. Collisions are not checked; the randomness
// only has to spread well, not to be unpredictable.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace qelvo::state {

inline std::string newId(std::string_view prefix = "id") {
    static constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
    // One generator per thread, seeded once from the system source.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::string id;
    id.reserve(prefix.size() + 8);
    id.append(prefix);
    id.push_back('_');
    std::uint64_t bits = engine();
    for (int i = 0; i < 7; ++i) {
        // 36^7 < 2^37: seven draws from one 64-bit value, by modulo; the bias
        // of 2^64 mod 36 is far below anything that matters here.
        id.push_back(alphabet[bits % alphabet.size()]);
        bits /= alphabet.size();
    }
    return id;
}

}  // namespace qelvo::state
