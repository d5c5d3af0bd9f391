/*
 * Produces and checks the server's secrets with libsodium: password hashes, tokens, digests and
 * random ids. Hashing and verifying each hold a slot of one process-wide semaphore while they run,
 * so memory use stays bounded however many requests arrive. The token and random password
 * functions fill a byte buffer and share one base64url encoder. initSecurity must have succeeded
 * before the rest is used.
 */
#include "security.h"

#include <sodium.h>

#include <array>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace qelvo::server {

namespace {

// Each hash takes 64 MiB; more hashes at once than cores only queue in the
// kernel and multiply memory use, so the rest wait here.
std::counting_semaphore<64>& hashSlots() {
    // Clamped to 1..64: hardware_concurrency may return 0, which would leave no slot and block
    // every hash, and 64 is the semaphore's declared maximum.
    static std::counting_semaphore<64> slots(
        std::max(1u, std::min(64u, std::thread::hardware_concurrency())));
    return slots;
}

// Releases the slot on scope exit, also when hashPassword throws.
struct SlotGuard {
    SlotGuard() { hashSlots().acquire(); }
    ~SlotGuard() { hashSlots().release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
};

std::string base64Url(const unsigned char* bytes, size_t size) {
    // The encoded length counts the terminating NUL, which the resize below cuts off.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

const std::string& dummyHash() {
    static const std::string hash = hashPassword("qelvo-dummy-password");
    return hash;
}

}  // namespace

void initSecurity() {
    // A repeated call returns 1, not an error; only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string hashPassword(std::string_view password) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    SlotGuard slot;
    if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return std::string(out.data());
}

bool verifyPassword(std::string_view password, const std::string& storedHash) {
    if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
    SlotGuard slot;
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

// dummyHash() is evaluated before verifyPassword takes its slot, so a thread never waits for a
// second slot while holding one.
void verifyDummyPassword(std::string_view password) { (void)verifyPassword(password, dummyHash()); }

std::string newToken() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return base64Url(bytes.data(), bytes.size());
}

std::string tokenDigest(std::string_view token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    // 32 bytes give 64 digits plus the NUL sodium writes, hence 65 characters and the pop_back.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

std::string randomId(std::string_view prefix, int length) {
    static constexpr std::string_view alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string id(prefix);
    id += '_';
    // randombytes_uniform draws each index without the bias a plain modulo 36 would give.
    for (int i = 0; i < length; ++i)
        id += alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))];
    return id;
}

std::string randomPassword() {
    // 15 bytes are five full groups of three, so they encode to exactly 20 characters.
    std::array<unsigned char, 15> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return base64Url(bytes.data(), bytes.size());
}

}  // namespace qelvo::server
