#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::store {

// Bytes from the operating system's generator through OpenSSL; throws when it has none.
std::string randomBytes(std::size_t count);
// `length` characters drawn uniformly from A-Z, a-z and 0-9.
std::string randomAlphanumeric(std::size_t length);
// 256 random bits as base64url text: refresh tokens and reset codes.
std::string randomToken();

std::string base64UrlEncode(std::string_view bytes);
// Refuses padding, characters outside the alphabet and impossible lengths.
std::optional<std::string> base64UrlDecode(std::string_view text);

std::string sha256(std::string_view bytes);
std::string hmacSha256(std::string_view key, std::string_view data);
bool equalConstantTime(std::string_view a, std::string_view b);

// A password as stored: PBKDF2-HMAC-SHA256 with its own salt and iteration count, so that
// a change of the configured count leaves existing passwords verifiable.
struct PasswordHash {
    std::string salt;
    std::string hash;
    int iterations = 0;
};

PasswordHash hashPassword(std::string_view password, int iterations);
bool verifyPassword(std::string_view password, const PasswordHash& stored);

} // namespace tq::store
