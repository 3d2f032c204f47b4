/*
 * Signs claims into three-part tokens, checks such tokens, and keeps the signing key on disk.
 * issue() and check() share one secret, project id and issuer, fixed at construction, so a token
 * passes only under a codec built with the same values. check() starts from a Malformed result and
 * changes it only at its end, so each early return is a refusal. loadOrCreateTokenSecret() must
 * yield the same bytes at every start, or tokens issued earlier stop verifying.
 */
#include "auth/id_token.h"

#include "auth/auth_crypto.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tq::store {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kSecretBytes = 32;
// Bounds the decoding and hashing that one token can cost.
constexpr std::size_t kMaxTokenLength = 8192;
// Clocks of the machines that see a token may differ a little.
constexpr std::int64_t kClockSkewSeconds = 60;
constexpr std::string_view kHeader = R"({"alg":"HS256","typ":"JWT"})";
constexpr const char* kSecretFile = "token-secret";

std::optional<Json> decodeJsonPart(std::string_view part)
{
    const auto bytes = base64UrlDecode(part);
    if (!bytes)
        return std::nullopt;
    // With exceptions off, broken text gives a discarded value, which is no object either, so one
    // test refuses both `{"a":` and `[1]`.
    Json json = Json::parse(*bytes, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

bool isString(const Json& object, const char* name)
{
    return object.contains(name) && object.at(name).is_string();
}

std::optional<std::int64_t> integerClaim(const Json& payload, const char* name)
{
    if (!payload.contains(name))
        return std::nullopt;
    const Json& value = payload.at(name);
    // A time written as 1700000000.0 or as a quoted number is not an integer and counts as
    // missing.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

[[noreturn]] void failFile(const std::string& what, const std::filesystem::path& file)
{
    throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

std::string readSecret(const std::filesystem::path& file)
{
    // O_NOFOLLOW makes the open fail when the secret's name is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        failFile("cannot read", file);
    // One byte of room beyond a whole secret: a file that is too long gives 33 and is refused,
    // instead of passing by its first 32 bytes.
    std::string out(kSecretBytes + 1, '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop; the count decides below.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A secret readable by others would let them sign tokens: take the rights back.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0077) != 0)
        ::fchmod(fd, 0600);
    ::close(fd);
    if (got != kSecretBytes)
        throw std::runtime_error("the token secret " + file.string() + " is damaged");
    out.resize(kSecretBytes);
    return out;
}

void writeAll(int fd, const std::string& bytes, const std::filesystem::path& file)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Closed here because failFile() throws, so the caller gets no chance to close it.
        if (n <= 0) {
            ::close(fd);
            failFile("cannot write", file);
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

IdTokenCodec::IdTokenCodec(std::string secret, std::string projectId)
    : m_secret(std::move(secret))
    , m_projectId(std::move(projectId))
    , m_issuer("https://securetoken.google.com/" + m_projectId)
{
}

std::string IdTokenCodec::issue(const IdTokenClaims& claims) const
{
    // `user_id` and `sub` carry the same uid; check() refuses a token in which they differ.
    const Json payload = {
        {"iss", m_issuer},
        {"aud", m_projectId},
        {"auth_time", claims.authTime},
        {"user_id", claims.uid},
        {"sub", claims.uid},
        {"iat", claims.issuedAt},
        {"exp", claims.expiresAt},
        {"email", claims.email},
        {"email_verified", false},
        {"firebase",
         {{"identities", {{"email", Json::array({claims.email})}}},
          {"sign_in_provider", "password"}}},
    };
    // The signature covers the encoded text, so check() can hash the characters it received
    // without rebuilding the JSON. Invalid UTF-8 in a claim is replaced, where dump() would
    // otherwise throw.
    std::string signingInput =
        base64UrlEncode(kHeader) + "." +
        base64UrlEncode(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
    const std::string signature = base64UrlEncode(hmacSha256(m_secret, signingInput));
    return signingInput + "." + signature;
}

CheckedIdToken IdTokenCodec::check(std::string_view token, std::int64_t nowSeconds) const
{
    CheckedIdToken out;
    if (token.size() > kMaxTokenLength)
        return out;
    const std::size_t dot1 = token.find('.');
    // Without a first dot this is npos too, so one test covers both missing dots: "a.b" and
    // "a.b.c.d" are refused, "a.b.c" goes on.
    const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : token.find('.', dot1 + 1);
    if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos)
        return out;

    // The algorithm is fixed by the store, never chosen by the token: anything but HS256
    // (above all "none") is refused before the signature is looked at.
    const auto header = decodeJsonPart(token.substr(0, dot1));
    if (!header || !isString(*header, "alg") || header->at("alg") != "HS256" ||
        header->contains("crit") || (header->contains("typ") && header->at("typ") != "JWT"))
        return out;
    const auto signature = base64UrlDecode(token.substr(dot2 + 1));
    if (!signature || !equalConstantTime(hmacSha256(m_secret, token.substr(0, dot2)), *signature))
        return out;

    // Parsed only after the signature matched, so the claims below are ones signed with this
    // secret.
    const auto payload = decodeJsonPart(token.substr(dot1 + 1, dot2 - dot1 - 1));
    if (!payload || !isString(*payload, "iss") || payload->at("iss") != m_issuer ||
        !isString(*payload, "aud") || payload->at("aud") != m_projectId ||
        !isString(*payload, "sub"))
        return out;
    const auto& sub = payload->at("sub").get_ref<const std::string&>();
    if (sub.empty() || sub.size() > 128)
        return out;
    // A `user_id` that is no string compares unequal and is refused as well; a missing one is
    // allowed.
    if (payload->contains("user_id") && payload->at("user_id") != sub)
        return out;
    const auto iat = integerClaim(*payload, "iat");
    const auto exp = integerClaim(*payload, "exp");
    // The skew applies to the issue time alone: at 1000, an `iat` of 1060 passes and 1061 is
    // refused.
    if (!iat || !exp || *iat > nowSeconds + kClockSkewSeconds)
        return out;

    out.claims.uid = sub;
    if (isString(*payload, "email"))
        out.claims.email = payload->at("email").get<std::string>();
    out.claims.issuedAt = *iat;
    out.claims.expiresAt = *exp;
    out.claims.authTime = integerClaim(*payload, "auth_time").value_or(*iat);
    // An expired token still carries its claims. Expiry is inclusive: at 1000, an `exp` of 1000 is
    // Expired and 1001 is Valid.
    out.status =
        *exp <= nowSeconds ? CheckedIdToken::Status::Expired : CheckedIdToken::Status::Valid;
    return out;
}

std::string loadOrCreateTokenSecret(const std::filesystem::path& dataDir)
{
    const std::filesystem::path file = dataDir / kSecretFile;
    // symlink_status() sees the link itself, so even a dangling one goes to readSecret() and fails
    // there, instead of being replaced by a new secret.
    if (std::filesystem::exists(std::filesystem::symlink_status(file)))
        return readSecret(file);

    // Written whole under another name and renamed, so that a crash never leaves a short
    // secret behind; the server's lock on the folder keeps two stores from racing here.
    const std::string secret = randomBytes(kSecretBytes);
    const std::filesystem::path temp =
        dataDir / (std::string(kSecretFile) + ".tmp-" + std::to_string(::getpid()));
    // O_TRUNC empties a file left under the same process id; the mode given here applies only to a
    // new file, so the rights are set again below.
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        failFile("cannot create", temp);
    ::fchmod(fd, 0600);
    writeAll(fd, secret, temp);
    // Synced before the rename, or a crash could leave the final name on a file whose bytes never
    // reached the disk.
    if (::fsync(fd) != 0) {
        ::close(fd);
        failFile("cannot sync", temp);
    }
    ::close(fd);
    if (::rename(temp.c_str(), file.c_str()) != 0)
        failFile("cannot rename", temp);
    // Makes the rename itself last through a power cut; a failure here is ignored, as the secret
    // is already in place.
    if (const int dir = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return secret;
}

} // namespace tq::store
