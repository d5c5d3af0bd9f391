#pragma once
// Secrets handled by the server: password hashes, session tokens, random ids.
// Passwords are stored only as Argon2id hashes; tokens only as SHA-256 digests.

#include <string>
#include <string_view>

namespace qelvo::server {

// Argon2id with libsodium's interactive limits. Slow on purpose (tens of
// milliseconds, 64 MiB); at most a few run at once, see security.cpp.
std::string hashPassword(std::string_view password);

// Constant-time check of `password` against a stored hash. An empty or
// malformed hash never matches.
bool verifyPassword(std::string_view password, const std::string& storedHash);

// Burns the same time as a failed verification, so that an unknown account
// name cannot be told from a wrong password by the answer's delay.
void verifyDummyPassword(std::string_view password);

// A new bearer token: 32 random bytes, base64url without padding (43 characters).
std::string newToken();

// The digest under which a token is stored and looked up (64 hex digits).
std::string tokenDigest(std::string_view token);

// `prefix` + "_" + `length` random characters from 0-9 and a-z.
std::string randomId(std::string_view prefix, int length = 12);

// A password for the initial administrator: 20 random base64url characters.
std::string randomPassword();

// Must be called once before any of the above (idempotent).
void initSecurity();

}  // namespace qelvo::server
