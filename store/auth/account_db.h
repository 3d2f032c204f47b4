#pragma once

#include "auth/auth_crypto.h"
#include "auth/auth_service.h"
#include "engine/sqlite_statement.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace tq::store {

// Token times are whole seconds: the first second after a password change, so that no token
// issued before it, even within the same second, is taken for a newer one.
inline std::int64_t validSinceAfterChange(std::int64_t nowMs)
{
    return nowMs / 1000 + 1;
}

struct AccountRecord {
    std::string uid;
    std::string email;
    PasswordHash password;
    std::int64_t createdAtMs = 0;
    std::int64_t lastLoginAtMs = 0;
    std::int64_t passwordUpdatedAtMs = 0;
    // Seconds; ID tokens issued before it are no longer honoured.
    std::int64_t validSince = 0;
};

// A new session: the hash of its refresh token and the time of its sign-in.
struct NewSession {
    std::string refreshTokenHash;
    std::int64_t authTime = 0;
};

struct Session {
    std::string uid;
    std::string email;
    std::int64_t authTime = 0;
};

enum class ResetOutcome { Done, UnknownCode, Expired };

// The accounts file of a data folder: accounts, refresh-token hashes and the reset outbox.
// Each call is one transaction, committed before it returns; calls are serialised.
class AccountDb {
public:
    // Throws when the file cannot be opened.
    explicit AccountDb(const std::filesystem::path& file);
    ~AccountDb();
    AccountDb(const AccountDb&) = delete;
    AccountDb& operator=(const AccountDb&) = delete;

    static std::filesystem::path fileIn(const std::filesystem::path& dataDir);

    // The PBKDF2 iteration count new passwords of this folder get.
    std::optional<int> iterations();
    void setIterations(int iterations);

    std::optional<AccountRecord> byEmail(const std::string& email);
    std::optional<AccountRecord> byUid(const std::string& uid);
    // The account's validSince, if it exists; the check made for every database request.
    std::optional<std::int64_t> validSince(const std::string& uid);

    // False when the e-mail is taken.
    bool create(const AccountRecord& account, const NewSession& session);
    // Records a sign-in, unless the password changed since `expected` was read. `rehash`
    // replaces a hash made with an outdated iteration count.
    bool signIn(const AccountRecord& expected, std::int64_t nowMs, const NewSession& session,
                const std::optional<PasswordHash>& rehash);
    // False when the account is gone.
    bool addSession(const std::string& uid, const NewSession& session, std::int64_t nowMs);
    std::optional<Session> session(const std::string& refreshTokenHash);
    // Sets a password, ends every session and pending reset of the account, and opens
    // `session` if given. False when the account is gone.
    bool setPassword(const std::string& uid, const PasswordHash& password, std::int64_t nowMs,
                     const std::optional<NewSession>& session);
    bool remove(const std::string& uid);

    void addReset(const std::string& uid, const PendingReset& reset, std::int64_t nowMs);
    std::vector<PendingReset> pendingResets(std::int64_t nowMs);
    // The e-mail of a live reset code, or why there is none.
    std::variant<std::string, ResetOutcome> checkReset(const std::string& code, std::int64_t nowMs);
    // Uses the code: sets the password of its account as setPassword does.
    ResetOutcome useReset(const std::string& code, const PasswordHash& password, std::int64_t nowMs,
                          std::string& email);

private:
    class Txn;
    std::optional<AccountRecord> findAccount(const char* sql, const std::string& value);
    std::variant<std::pair<std::string, std::string>, ResetOutcome>
    liveReset(const std::string& code, std::int64_t nowMs);
    void changePassword(const std::string& uid, const PasswordHash& password, std::int64_t nowMs);
    void insertSession(const std::string& uid, const NewSession& session, std::int64_t nowMs);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    FileIdentity m_identity;
};

} // namespace tq::store
