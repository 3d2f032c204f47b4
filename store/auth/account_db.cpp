/*
 * Keeps accounts, refresh tokens and password resets in one SQLite file behind a single
 * connection. The constructor prepares the file and its tables; after that, methods that start
 * work take m_mutex, because the connection does no locking of its own. Writes then open a Txn,
 * which checks the file's identity, takes the write lock and rolls back unless commit is reached.
 * The helpers findAccount, insertSession, changePassword and liveReset lock nothing and open no
 * transaction, so they may only run under a caller that has done so.
 */
#include "auth/account_db.h"

#include "engine/sqlite_statement.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace tq::store {

namespace {

// Run on every open, so each statement must be harmless when repeated. IF NOT EXISTS leaves an
// existing table as it is: a column added here does not reach files that already have the table.
// The uid indexes serve the deletes by uid, both the direct ones and those cascading from
// accounts.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS meta(
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS accounts(
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_salt BLOB NOT NULL,
    password_hash BLOB NOT NULL,
    password_iterations INTEGER NOT NULL,
    password_updated_at INTEGER NOT NULL,
    valid_since INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    last_login_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS refresh_tokens(
    token_hash BLOB PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
    auth_time INTEGER NOT NULL,
    created_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS refresh_tokens_by_uid ON refresh_tokens(uid);
CREATE TABLE IF NOT EXISTS password_resets(
    code TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
    email TEXT NOT NULL,
    link TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS password_resets_by_uid ON password_resets(uid);
)";

// The order is a contract with readAccount, which reads by position: moving or inserting a name
// here means renumbering there.
constexpr const char* kAccountColumns =
    "uid, email, password_salt, password_hash, password_iterations, password_updated_at, "
    "valid_since, created_at, last_login_at";

AccountRecord readAccount(const Statement& s)
{
    AccountRecord a;
    a.uid = s.columnText(0);
    a.email = s.columnText(1);
    a.password.salt = s.columnBlob(2);
    a.password.hash = s.columnBlob(3);
    a.password.iterations = static_cast<int>(s.columnInt(4));
    a.passwordUpdatedAtMs = s.columnInt(5);
    a.validSince = s.columnInt(6);
    a.createdAtMs = s.columnInt(7);
    a.lastLoginAtMs = s.columnInt(8);
    return a;
}

} // namespace

// BEGIN IMMEDIATE: the write lock is taken at once, so that a check and the write that
// depends on it see the same data even with another process on the file.
class AccountDb::Txn {
public:
    // If the check or BEGIN throws, the destructor does not run, which is right because no
    // transaction is open yet.
    Txn(sqlite3* db, const FileIdentity& identity)
        : m_db(db)
    {
        identity.check();
        exec(m_db, "BEGIN IMMEDIATE");
    }
    ~Txn()
    {
        // Reached on early returns and exceptions, including a COMMIT that threw. The result is
        // ignored because a destructor must not throw during unwinding.
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    void commit()
    {
        exec(m_db, "COMMIT");
        // Set only after COMMIT has returned, so a failed commit still leads to the rollback.
        m_done = true;
    }

private:
    sqlite3* m_db;
    bool m_done = false;
};

std::filesystem::path AccountDb::fileIn(const std::filesystem::path& dataDir)
{
    return dataDir / "accounts.db";
}

AccountDb::AccountDb(const std::filesystem::path& file)
{
    // Created private before SQLite opens it; SQLite gives its journal files the same rights.
    // Only a file made here is touched: closing a descriptor of a file SQLite already has open
    // in this process would drop its locks.
    if (const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    configureSqlite();
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use m_db
    // at once; m_mutex ensures that.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must be closed. It is
        // null only when memory ran out, and closing null does nothing.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "open";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    m_identity = FileIdentity(file.string());
    try {
        // SQLite falls back to a read-only connection when it may not write the file, even though
        // READWRITE was asked for. Testing here makes that fail at start rather than at the first
        // write.
        if (sqlite3_db_readonly(m_db, "main") == 1)
            throw std::runtime_error("the store file " + file.string() +
                                     " cannot be written: give it back to the store's user");
        // Set before the statements that may need a lock: with another process writing, they wait
        // up to 10 seconds instead of failing at once.
        sqlite3_busy_timeout(m_db, 10000);
        exec(m_db, "PRAGMA journal_mode=WAL");
        exec(m_db, "PRAGMA synchronous=FULL");
        exec(m_db, "PRAGMA cell_size_check=ON");
        exec(m_db, "PRAGMA foreign_keys=ON");
        Txn txn(m_db, m_identity);
        exec(m_db, kSchema);
        txn.commit();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the handle is
        // closed here. By then the Txn in the try block has already been unwound.
        sqlite3_close(m_db);
        throw;
    }
}

AccountDb::~AccountDb()
{
    sqlite3_close(m_db);
}

std::optional<int> AccountDb::iterations()
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT value FROM meta WHERE key = 'pbkdf2_iterations'");
    if (!s.step())
        return std::nullopt;
    // Unusable text counts as no value: "abc" and numbers too large for int make stoi throw, and
    // "0" or "-5" fail the test for being positive. Trailing text is tolerated, so "12abc" gives
    // 12.
    try {
        const int value = std::stoi(s.columnText(0));
        return value > 0 ? std::optional<int>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AccountDb::setIterations(int iterations)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    Statement(m_db, "INSERT INTO meta(key, value) VALUES('pbkdf2_iterations', ?1) "
                    "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .text(1, std::to_string(iterations))
        .run();
    txn.commit();
}

// The caller holds m_mutex. The SQL must select kAccountColumns and have one parameter, ?1; both
// callers match on a unique column, so one step is enough.
std::optional<AccountRecord> AccountDb::findAccount(const char* sql, const std::string& value)
{
    Statement s(m_db, sql);
    s.text(1, value);
    if (!s.step())
        return std::nullopt;
    return readAccount(s);
}

std::optional<AccountRecord> AccountDb::byEmail(const std::string& email)
{
    std::lock_guard lock(m_mutex);
    // The temporary string behind c_str() lives until the end of the full expression, so the
    // pointer stays valid throughout the call.
    return findAccount(
        (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE email = ?1").c_str(),
        email);
}

std::optional<AccountRecord> AccountDb::byUid(const std::string& uid)
{
    std::lock_guard lock(m_mutex);
    return findAccount(
        (std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE uid = ?1").c_str(), uid);
}

// An empty result means there is no such account, which differs from an account whose value is 0.
std::optional<std::int64_t> AccountDb::validSince(const std::string& uid)
{
    std::lock_guard lock(m_mutex);
    Statement s(m_db, "SELECT valid_since FROM accounts WHERE uid = ?1");
    s.text(1, uid);
    if (!s.step())
        return std::nullopt;
    return s.columnInt(0);
}

// Runs inside the caller's transaction, so the session is stored together with the change it
// belongs to, or not at all. The uid must already exist because of the foreign key, and a repeated
// token hash violates the primary key.
void AccountDb::insertSession(const std::string& uid, const NewSession& session, std::int64_t nowMs)
{
    Statement(m_db, "INSERT INTO refresh_tokens(token_hash, uid, auth_time, created_at) "
                    "VALUES(?1, ?2, ?3, ?4)")
        .blob(1, session.refreshTokenHash)
        .text(2, uid)
        .integer(3, session.authTime)
        .integer(4, nowMs)
        .run();
}

bool AccountDb::create(const AccountRecord& a, const NewSession& session)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    // A taken email is an expected answer and returns false. A clash on uid is not looked for and
    // would make the INSERT fail instead.
    Statement exists(m_db, "SELECT 1 FROM accounts WHERE email = ?1");
    if (exists.text(1, a.email).step())
        return false;
    Statement(m_db, "INSERT INTO accounts(uid, email, password_salt, password_hash, "
                    "password_iterations, password_updated_at, valid_since, created_at, "
                    "last_login_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .text(1, a.uid)
        .text(2, a.email)
        .blob(3, a.password.salt)
        .blob(4, a.password.hash)
        .integer(5, a.password.iterations)
        .integer(6, a.passwordUpdatedAtMs)
        .integer(7, a.validSince)
        .integer(8, a.createdAtMs)
        .integer(9, a.lastLoginAtMs)
        .run();
    insertSession(a.uid, session, a.createdAtMs);
    txn.commit();
    return true;
}

bool AccountDb::signIn(const AccountRecord& expected, std::int64_t nowMs, const NewSession& session,
                       const std::optional<PasswordHash>& rehash)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    // The password checked outside the lock must still be the account's; a rehash by another
    // sign-in leaves it the same password.
    const int changed = Statement(m_db, "UPDATE accounts SET last_login_at = ?1 "
                                        "WHERE uid = ?2 AND password_updated_at = ?3")
                            .integer(1, nowMs)
                            .text(2, expected.uid)
                            .integer(3, expected.passwordUpdatedAtMs)
                            .run();
    // Zero rows means the account is gone or its password changed after expected was read. For
    // example, expected carries 1000 and another caller has since stored 2000: nothing matches and
    // no session is made.
    if (changed != 1)
        return false;
    // password_updated_at and valid_since stay untouched, so other sign-ins holding the earlier
    // record still match and existing sessions remain.
    if (rehash) {
        Statement(m_db, "UPDATE accounts SET password_salt = ?1, password_hash = ?2, "
                        "password_iterations = ?3 WHERE uid = ?4")
            .blob(1, rehash->salt)
            .blob(2, rehash->hash)
            .integer(3, rehash->iterations)
            .text(4, expected.uid)
            .run();
    }
    insertSession(expected.uid, session, nowMs);
    txn.commit();
    return true;
}

bool AccountDb::addSession(const std::string& uid, const NewSession& session, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    // Checked first so that a missing account gives false rather than a foreign key failure in
    // insertSession.
    Statement exists(m_db, "SELECT 1 FROM accounts WHERE uid = ?1");
    if (!exists.text(1, uid).step())
        return false;
    insertSession(uid, session, nowMs);
    txn.commit();
    return true;
}

std::optional<Session> AccountDb::session(const std::string& refreshTokenHash)
{
    std::lock_guard lock(m_mutex);
    // The email comes from the account through the join, so it is the current one. A token row
    // lasts until changePassword or the removal of its account deletes it.
    Statement s(m_db, "SELECT r.uid, a.email, r.auth_time FROM refresh_tokens r "
                      "JOIN accounts a ON a.uid = r.uid WHERE r.token_hash = ?1");
    s.blob(1, refreshTokenHash);
    if (!s.step())
        return std::nullopt;
    return Session{s.columnText(0), s.columnText(1), s.columnInt(2)};
}

// Needs the caller's lock and transaction: the new password, the end of old sessions and the end
// of open resets must take effect together. The new password_updated_at also defeats a signIn that
// verified the old password.
void AccountDb::changePassword(const std::string& uid, const PasswordHash& password,
                               std::int64_t nowMs)
{
    Statement(m_db, "UPDATE accounts SET password_salt = ?1, password_hash = ?2, "
                    "password_iterations = ?3, password_updated_at = ?4, valid_since = ?5 "
                    "WHERE uid = ?6")
        .blob(1, password.salt)
        .blob(2, password.hash)
        .integer(3, password.iterations)
        .integer(4, nowMs)
        .integer(5, validSinceAfterChange(nowMs))
        .text(6, uid)
        .run();
    Statement(m_db, "DELETE FROM refresh_tokens WHERE uid = ?1").text(1, uid).run();
    Statement(m_db, "DELETE FROM password_resets WHERE uid = ?1").text(1, uid).run();
}

bool AccountDb::setPassword(const std::string& uid, const PasswordHash& password,
                            std::int64_t nowMs, const std::optional<NewSession>& session)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    Statement exists(m_db, "SELECT 1 FROM accounts WHERE uid = ?1");
    if (!exists.text(1, uid).step())
        return false;
    changePassword(uid, password, nowMs);
    // Must follow changePassword, which deletes every refresh token of the account and would take
    // the new one with it.
    if (session)
        insertSession(uid, *session, nowMs);
    txn.commit();
    return true;
}

bool AccountDb::remove(const std::string& uid)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    // Tokens and resets go with the account by cascade. SQLite leaves cascaded rows out of its
    // change count, so one removed account still gives 1.
    const int changed = Statement(m_db, "DELETE FROM accounts WHERE uid = ?1").text(1, uid).run();
    txn.commit();
    return changed == 1;
}

void AccountDb::addReset(const std::string& uid, const PendingReset& reset, std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    // Clears expired resets of all accounts, not just this one. Unexpired ones stay, so an account
    // can have several codes open at once.
    Statement(m_db, "DELETE FROM password_resets WHERE expires_at <= ?1").integer(1, nowMs).run();
    Statement(m_db, "INSERT INTO password_resets(code, uid, email, link, created_at, expires_at) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
        .text(1, reset.code)
        .text(2, uid)
        .text(3, reset.email)
        .text(4, reset.link)
        .integer(5, nowMs)
        .integer(6, reset.expiresAtMs)
        .run();
    txn.commit();
}

std::vector<PendingReset> AccountDb::pendingResets(std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    // A reset expiring exactly at nowMs is already left out, the same boundary as in liveReset.
    // Ordering by code as well keeps the order stable for equal creation times.
    Statement s(m_db, "SELECT email, code, link, expires_at FROM password_resets "
                      "WHERE expires_at > ?1 ORDER BY created_at, code");
    s.integer(1, nowMs);
    std::vector<PendingReset> out;
    while (s.step())
        out.push_back({s.columnText(0), s.columnText(1), s.columnText(2), s.columnInt(3)});
    return out;
}

// Yields the uid and email of a usable code, or the reason it is not usable. Expired is reported
// only while the row exists; once addReset has cleared it, the same code becomes UnknownCode.
std::variant<std::pair<std::string, std::string>, ResetOutcome>
AccountDb::liveReset(const std::string& code, std::int64_t nowMs)
{
    Statement s(m_db, "SELECT uid, email, expires_at FROM password_resets WHERE code = ?1");
    if (!s.text(1, code).step())
        return ResetOutcome::UnknownCode;
    if (s.columnInt(2) <= nowMs)
        return ResetOutcome::Expired;
    return std::pair{s.columnText(0), s.columnText(1)};
}

std::variant<std::string, ResetOutcome> AccountDb::checkReset(const std::string& code,
                                                              std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    // Only reads, so there is no Txn and the code remains usable afterwards.
    auto found = liveReset(code, nowMs);
    if (const auto* outcome = std::get_if<ResetOutcome>(&found))
        return *outcome;
    return std::get<0>(found).second;
}

ResetOutcome AccountDb::useReset(const std::string& code, const PasswordHash& password,
                                 std::int64_t nowMs, std::string& email)
{
    std::lock_guard lock(m_mutex);
    Txn txn(m_db, m_identity);
    // Looked up inside the write transaction so that a code works once: changePassword deletes it,
    // and a second caller waiting for the lock then finds UnknownCode.
    auto found = liveReset(code, nowMs);
    if (const auto* outcome = std::get_if<ResetOutcome>(&found))
        return *outcome;
    const auto& [uid, resetEmail] = std::get<0>(found);
    changePassword(uid, password, nowMs);
    txn.commit();
    // Assigned only after the commit, so the caller's string is unchanged on every other outcome.
    // The value lives in found, not in the deleted row.
    email = resetEmail;
    return ResetOutcome::Done;
}

} // namespace tq::store
