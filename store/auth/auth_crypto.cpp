/*
 * Wraps OpenSSL for the account code: random bytes and tokens, base64url text, SHA-256, HMAC and
 * salted password hashes. Random values come from randomBytes, and hashPassword and verifyPassword
 * share the pbkdf2 helper, so a hash made by the first can be recomputed by the second. Binary
 * values travel in std::string, zero bytes included. A failed generator, digest or key derivation
 * throws, while malformed base64url text gives an empty optional.
 */
#include "auth/auth_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace tq::store {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

unsigned char* bytesOf(std::string& s)
{
    return reinterpret_cast<unsigned char*>(s.data());
}

const unsigned char* bytesOf(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

// Throws instead of returning the zero-filled buffer, which would pass for a token or salt. A
// count of 0 gives an empty string without asking the generator.
std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(bytesOf(out), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random numbers available");
    return out;
}

std::string randomAlphanumeric(std::size_t length)
{
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Bytes at or above the largest multiple of 62 are dropped, so that every character is
    // equally likely.
    constexpr unsigned kLimit = 256 / kAlphabet.size() * kAlphabet.size();
    std::string out;
    out.reserve(length);
    // One draw of `length` bytes can fall short, since 248 to 255 are dropped (256 / 62 * 62 =
    // 248), so the loop draws again until the text is full. Byte 247 is the last one kept: 247 %
    // 62 = 61, the final '9'.
    while (out.size() < length) {
        for (const char c : randomBytes(length)) {
            const unsigned byte = static_cast<unsigned char>(c);
            if (byte < kLimit && out.size() < length)
                out += kAlphabet[byte % kAlphabet.size()];
        }
    }
    return out;
}

std::string randomToken()
{
    return base64UrlEncode(randomBytes(32));
}

std::string base64UrlEncode(std::string_view bytes)
{
    // The extra byte takes the terminating NUL that EVP_EncodeBlock writes. For 32 bytes the
    // buffer is 4 * 11 + 1 = 45, n is 44, and dropping one '=' leaves 43 characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(bytesOf(out), bytesOf(bytes), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    std::replace(out.begin(), out.end(), '+', '-');
    std::replace(out.begin(), out.end(), '/', '_');
    return out;
}

// "AB" decodes to the same single byte as "AA", because its last four bits are unused; it is
// refused since the byte encodes back to "AA".
std::optional<std::string> base64UrlDecode(std::string_view text)
{
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string standard;
    standard.reserve(text.size() + 3);
    for (const char c : text) {
        if (c == '-')
            standard += '+';
        else if (c == '_')
            standard += '/';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            standard += c;
        else
            return std::nullopt;
    }
    // 43 characters need one '=', which gives a 33-byte buffer that shrinks to 32 below.
    const std::size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');
    std::string out(standard.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(bytesOf(out), bytesOf(standard), static_cast<int>(standard.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<std::size_t>(n) - padding);
    // Only the canonical text of these bytes is accepted, so that one token has one form.
    if (base64UrlEncode(out) != text)
        return std::nullopt;
    return out;
}

std::string sha256(std::string_view bytes)
{
    std::string out(kHashBytes, '\0');
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), bytesOf(out), &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::string out(kHashBytes, '\0');
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytesOf(data), data.size(),
              bytesOf(out), &size))
        throw std::runtime_error("HMAC-SHA256 failed");
    return out;
}

bool equalConstantTime(std::string_view a, std::string_view b)
{
    // Lengths are compared openly; for equal lengths the time does not depend on where the first
    // difference lies.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

std::string pbkdf2(std::string_view password, std::string_view salt, int iterations)
{
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytesOf(salt),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), bytesOf(out)) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

PasswordHash hashPassword(std::string_view password, int iterations)
{
    if (iterations < 1)
        throw std::invalid_argument("PBKDF2 needs at least one iteration");
    PasswordHash out;
    out.salt = randomBytes(kSaltBytes);
    out.iterations = iterations;
    out.hash = pbkdf2(password, out.salt, iterations);
    return out;
}

bool verifyPassword(std::string_view password, const PasswordHash& stored)
{
    // A default PasswordHash matches nothing. With a salt but an empty hash the derivation still
    // runs and then fails on length, which the sign-in of an unknown e-mail relies on.
    if (stored.iterations < 1 || stored.salt.empty())
        return false;
    return equalConstantTime(pbkdf2(password, stored.salt, stored.iterations), stored.hash);
}

} // namespace tq::store
