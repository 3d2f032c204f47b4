#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tq::store {

struct IdTokenClaims {
    std::string uid;
    std::string email;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
    std::int64_t authTime = 0;
};

struct CheckedIdToken {
    enum class Status { Valid, Malformed, Expired };
    Status status = Status::Malformed;
    IdTokenClaims claims;
};

// ID tokens as JWTs signed with HMAC-SHA256 under the store's own secret.
class IdTokenCodec {
public:
    IdTokenCodec(std::string secret, std::string projectId);

    std::string issue(const IdTokenClaims& claims) const;
    // Checks form, algorithm, signature, issuer, audience, subject and times; the account
    // itself is the caller's to check.
    CheckedIdToken check(std::string_view token, std::int64_t nowSeconds) const;

private:
    std::string m_secret;
    std::string m_projectId;
    std::string m_issuer;
};

// The 32-byte signing secret kept in the data folder, made on first use. Throws when the
// folder cannot hold it or the file is damaged.
std::string loadOrCreateTokenSecret(const std::filesystem::path& dataDir);

} // namespace tq::store
