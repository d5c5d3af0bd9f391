#include "cipher.h"

#include "lib/text/hex.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace qelvo::state {

namespace {

constexpr int ivSize = 12;
constexpr int tagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() { return {EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free}; }

auto bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
auto bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

std::size_t base64Size(std::size_t bytes) { return 4 * ((bytes + 2) / 3); }

constexpr char base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two Base64 characters of every 12-bit value. The stored state is
// encoded on every save, megabytes each time; a character at a time (as
// OpenSSL's encoder does) took about two thirds of sealing.
constexpr auto base64Pairs = [] {
    std::array<char, 2 * 4096> pairs{};
    for (std::size_t v = 0; v < 4096; ++v) {
        pairs[2 * v] = base64Digits[v >> 6];
        pairs[2 * v + 1] = base64Digits[v & 63];
    }
    return pairs;
}();

// Writes the Base64 of `n` bytes (padded) at `out` and returns its end.
char* encodeBase64(char* out, const unsigned char* in, std::size_t n) {
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, out += 4) {
        const unsigned v = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | in[i + 2];
        std::memcpy(out, &base64Pairs[2 * (v >> 12)], 2);
        std::memcpy(out + 2, &base64Pairs[2 * (v & 0xfff)], 2);
    }
    if (const std::size_t rest = n - i) {
        const unsigned v = unsigned{in[i]} << 16 | (rest == 2 ? unsigned{in[i + 1]} << 8 : 0u);
        out[0] = base64Digits[v >> 18];
        out[1] = base64Digits[(v >> 12) & 63];
        out[2] = rest == 2 ? base64Digits[(v >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out;
}

}  // namespace

std::optional<DeviceKey> makeDeviceKey() {
    DeviceKey key;
    if (RAND_bytes(key.data(), key.size()) != 1) return std::nullopt;
    return key;
}

std::string deviceKeyText(const DeviceKey& key) { return text::hexText(key); }

std::optional<DeviceKey> parseDeviceKey(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n");
    auto last = text.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    if (text.size() != 64) return std::nullopt;
    DeviceKey key;
    for (std::size_t i = 0; i < key.size(); ++i) {
        int hi = text::hexDigitValue(text[2 * i]);
        int lo = text::hexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            wipeKey(key);
            return std::nullopt;
        }
        key[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return key;
}

void wipeKey(DeviceKey& key) { OPENSSL_cleanse(key.data(), key.size()); }

void wipeText(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

std::optional<std::string> seal(std::string_view plain, const DeviceKey& key) {
    std::string work(plain);
    std::string sealed;
    if (!sealInPlace(work, key, sealed)) return std::nullopt;
    return sealed;
}

bool sealInPlace(std::string& plain, const DeviceKey& key, std::string& sealed) {
    unsigned char iv[ivSize];
    unsigned char tag[tagSize];
    unsigned char none[16];  // GCM's final step writes no bytes
    if (RAND_bytes(iv, ivSize) != 1) return false;
    CipherContext ctx = newContext();
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, ivSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes(plain), &len, bytes(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), none, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag) != 1) {
        return false;
    }
    // IV | cipher text | tag as one Base64 text, written straight from the
    // three places they are in. The IV is whole groups of three bytes; the
    // cipher text's last one or two bytes are encoded together with the tag.
    const std::size_t whole = plain.size() - plain.size() % 3;
    unsigned char tail[2 + tagSize];
    const std::size_t tailSize = plain.size() - whole + tagSize;
    std::copy(plain.begin() + static_cast<std::ptrdiff_t>(whole), plain.end(), tail);
    std::copy(tag, tag + tagSize, tail + (plain.size() - whole));
    // A string kept from the previous seal already has about this size, so
    // the resize fills only the growth.
    sealed.resize(base64Size(ivSize) + base64Size(whole) + base64Size(tailSize));
    char* out = sealed.data();
    out = encodeBase64(out, iv, ivSize);
    out = encodeBase64(out, bytes(plain), whole);
    encodeBase64(out, tail, tailSize);
    return true;
}

std::optional<std::string> open(std::string_view sealedText, const DeviceKey& key) {
    auto raw = fromBase64(sealedText);
    if (!raw || raw->size() < ivSize + tagSize) return std::nullopt;
    std::string& data = *raw;
    const std::size_t cipherSize = data.size() - ivSize - tagSize;
    unsigned char* iv = bytes(data);
    std::string plain(cipherSize, '\0');
    CipherContext ctx = newContext();
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, ivSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, iv + ivSize, static_cast<int>(cipherSize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, iv + ivSize + cipherSize) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &len) != 1) {
        return std::nullopt;
    }
    return plain;
}

std::string toBase64(std::string_view in) {
    std::string out(base64Size(in.size()), '\0');
    encodeBase64(out.data(), bytes(in), in.size());
    return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
    // OpenSSL's block decoder skips white space and takes "=" anywhere; the
    // stored form has neither, so anything else is refused before it.
    if (text.size() % 4 != 0) return std::nullopt;
    const std::size_t digits = text.find_first_not_of(base64Digits);
    const std::size_t padding = digits == std::string_view::npos ? 0 : text.size() - digits;
    if (padding > 2 || text.find_first_not_of('=', text.size() - padding) != std::string_view::npos)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    if (EVP_DecodeBlock(bytes(out), bytes(text), static_cast<int>(text.size())) < 0) return std::nullopt;
    out.resize(out.size() - padding);
    return out;
}

}  // namespace qelvo::state
