/*
 * Answers the account and token requests of the Identity Toolkit and Secure Token paths, and
 * checks ID tokens for database requests. A request goes from handle through checkedOperation to
 * Impl::run, whose methods return the JSON of a success or throw AuthError, which handle turns
 * into the services' error form. Impl holds the state they share: two connections to the accounts
 * file, the token codec, the throttles, and the sessions kept in memory while the folder takes no
 * writes. The static pendingResets and resetPassword work without an Impl and open the accounts
 * file themselves.
 */
#include "auth/auth_service.h"

#include "auth/account_db.h"
#include "auth/auth_crypto.h"
#include "auth/id_token.h"
#include "auth/sign_in_throttle.h"
#include "engine/json_value.h"
#include "engine/sqlite_statement.h"
#include "engine/store_error.h"
#include "engine/store_health.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>

namespace tq::store {

namespace {

constexpr std::string_view kAccountsPrefix = "/identitytoolkit.googleapis.com/v1/accounts:";
constexpr std::string_view kTokenPath = "/securetoken.googleapis.com/v1/token";
constexpr const char* kJsonType = "application/json; charset=UTF-8";
// Used when a folder has no iteration count stored yet; taken from AuthSettings so that both
// defaults stay the same.
const int kDefaultIterations = AuthSettings{}.pbkdf2Iterations;
constexpr std::size_t kMinPasswordLength = 6;
constexpr std::size_t kMaxBodyDepth = 8;
// Sessions held in memory while their refresh tokens cannot be stored.
constexpr std::size_t kMaxHeldSessions = 4096;

constexpr const char* kWeakPassword = "WEAK_PASSWORD : Password should be at least 6 characters";
constexpr const char* kTryLater = "TOO_MANY_ATTEMPTS_TRY_LATER";
constexpr std::chrono::hours kHour{1};
constexpr const char* kTooManyAttempts =
    "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due to "
    "many failed login attempts. You can immediately restore it by resetting your password or "
    "you can try again later.";

// A refusal in the services' error form.
struct AuthError {
    int code = 400;
    std::string message;
    std::string reason = "invalid";
    // The textual status that some answers carry besides the code.
    std::string status;
};

AuthError badRequest(std::string message)
{
    return {400, std::move(message), "invalid", {}};
}

AuthError badPayload(std::string detail)
{
    return {400, "Invalid JSON payload received. " + std::move(detail), "invalid",
            "INVALID_ARGUMENT"};
}

std::string dump(const Json& json)
{
    // Compact output that leaves non-ASCII text as it is. The replace handler puts U+FFFD in place
    // of invalid UTF-8, where the default handler would throw and leave the request without its
    // answer.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void answer(StoreAnswer& res, int status, const Json& body)
{
    res.status = status;
    res.setContent(dump(body), kJsonType);
}

void answerError(StoreAnswer& res, const AuthError& e)
{
    // The code is given twice, as the HTTP status and inside the body, and the message appears
    // both at the top and in the one entry of `errors`.
    Json error = {
        {"code", e.code},
        {"message", e.message},
        {"errors",
         Json::array({{{"message", e.message}, {"domain", "global"}, {"reason", e.reason}}})},
    };
    if (!e.status.empty())
        error["status"] = e.status;
    answer(res, e.code, Json{{"error", error}});
}

std::int64_t machineNowMs()
{
    return StoreClock().nowMs();
}

// Changes A to Z alone. Bytes of multi-byte UTF-8 characters stay as they are, and the result does
// not depend on the locale.
std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Accepts exactly one '@' with a non-empty part on each side. Non-ASCII bytes pass in both parts,
// quoted local parts do not, and a domain of a single label such as "localhost" is enough.
bool isValidEmail(std::string_view email)
{
    const std::size_t at = email.find('@');
    if (email.size() > 254 || at == std::string_view::npos || at == 0 ||
        email.find('@', at + 1) != std::string_view::npos)
        return false;
    // `at` is above 0 here, so `local` is not empty and front() and back() may be called.
    const std::string_view local = email.substr(0, at);
    const std::string_view domain = email.substr(at + 1);
    if (local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    for (const char c : local) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f ||
            std::string_view("(),:;<>[]\\\"").find(c) != std::string_view::npos)
            return false;
    }
    std::size_t start = 0;
    // Walks the labels between dots. For "a.b" the labels start at 0 and 2, then start becomes 4
    // and the loop ends. The `<=` matters for "a.": start 2 equals the size, which yields an empty
    // label and refuses the trailing dot. An empty domain fails in the same way on its first pass.
    do {
        const std::size_t end = std::min(domain.find('.', start), domain.size());
        const std::string_view label = domain.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label) {
            const auto byte = static_cast<unsigned char>(c);
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || byte >= 0x80;
            if (!ok)
                return false;
        }
        start = end + 1;
    } while (start <= domain.size());
    return true;
}

// Characters, not bytes: the text is valid UTF-8, as the JSON parser checked.
bool isWeakPassword(std::string_view password)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the five letters of
    // "größe" count as 5 although they take 7 bytes, and the password is weak.
    std::size_t characters = 0;
    for (const char c : password) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    }
    return characters < kMinPasswordLength;
}

// A text field; an empty one counts as absent, as in the services' own message format.
std::string textField(const Json& body, const char* name)
{
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return {};
    // A wrong type is refused, not treated as absent: the number 123456 sent as a password gets an
    // error about its type instead of MISSING_PASSWORD.
    if (!it->is_string())
        throw badPayload(std::string("Invalid value at '") + name + "' (TYPE_STRING)");
    return it->get<std::string>();
}

bool boolField(const Json& body, const char* name)
{
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw badPayload(std::string("Invalid value at '") + name + "' (TYPE_BOOL)");
    return it->get<bool>();
}

Json parseJsonBody(const std::string& text)
{
    // A blank body becomes an empty object, so that the operation itself names the first field it
    // misses, for example MISSING_EMAIL.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return Json::object();
    Json body;
    try {
        body = parseBody(text, kMaxBodyDepth);
    } catch (const StoreError&) {
        // Changed into an AuthError because handle catches no other type.
        throw badPayload("The body is not valid JSON.");
    }
    // The field helpers look members up by name, which needs an object; an array or a bare value
    // stops here.
    if (!body.is_object())
        throw badPayload("The body must be a JSON object.");
    return body;
}

// The query parameters of the request line alone: the API key never comes from a form body.
StoreParams queryOf(const StoreRequest& req)
{
    const std::size_t q = req.target.find('?');
    return q == std::string::npos ? StoreParams{} : parseQueryText(req.target.substr(q + 1));
}

// An absent parameter and an empty one look the same to the callers, which refuse both.
std::string paramValue(const StoreParams& params, const std::string& name)
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// The code goes into the query unescaped. That holds for codes from randomToken, whose base64url
// text has no '+', '/', '=' or '&'.
std::string resetLink(const std::string& code)
{
    return "http://127.0.0.1/reset?mode=resetPassword&oobCode=" + code;
}

// Every outcome but Expired gets the second text, so a caller must sort out Done first. The same
// goes for resetCode.
const char* resetReason(ResetOutcome outcome)
{
    return outcome == ResetOutcome::Expired ? "the reset code has expired"
                                            : "the reset code is unknown or was already used";
}

const char* resetCode(ResetOutcome outcome)
{
    return outcome == ResetOutcome::Expired ? "EXPIRED_OOB_CODE" : "INVALID_OOB_CODE";
}

// Runs while `accounts` is being initialised, so the folder exists before either connection opens
// its file and before the token secret is loaded or created. A folder that exists already is left
// as it is.
std::filesystem::path preparedFolder(const std::filesystem::path& dataDir)
{
    if (dataDir.empty())
        throw std::runtime_error("no data folder given");
    std::filesystem::create_directories(dataDir);
    return dataDir;
}

} // namespace

struct AuthService::Impl {
    // Members are initialised in the order of their declaration, not of this list. The codec and
    // the throttles read `settings`, so it has to stay declared before them.
    Impl(const std::filesystem::path& dataDir, AuthSettings s, StoreHealth* h)
        : settings(std::move(s))
        , health(h)
        , accounts(AccountDb::fileIn(preparedFolder(dataDir)))
        , verifier(AccountDb::fileIn(dataDir))
        , tokens(loadOrCreateTokenSecret(dataDir), settings.projectId)
        , throttle(settings.maxFailedSignIns, std::chrono::seconds(settings.failureWindowSeconds),
                   std::chrono::seconds(settings.lockoutSeconds))
    {
        // A value out of range throws from the constructor, so no service exists with it.
        // hashPassword would refuse such a count too, but not before the first sign-up.
        if (settings.pbkdf2Iterations < 1)
            throw std::runtime_error("the PBKDF2 iteration count must be at least 1");
        if (settings.tokenLifetimeSeconds < 1 || settings.resetCodeLifetimeSeconds < 1)
            throw std::runtime_error("token and reset code lifetimes must be at least one second");
        // Kept for the command line, which resets passwords without the server's settings.
        if (accounts.iterations() != settings.pbkdf2Iterations)
            accounts.setIterations(settings.pbkdf2Iterations);
    }

    // The two tokens go to the client and `session` goes to the database. The refresh token itself
    // is not part of `session`, which carries its hash.
    struct Issued {
        std::string idToken;
        std::string refreshToken;
        NewSession session;
    };

    // Stores nothing. The refresh token works once the caller has saved `session`, so callers do
    // that before they answer. `now` and `authTime` are in seconds.
    Issued issue(const std::string& uid, const std::string& email, std::int64_t authTime,
                 std::int64_t now)
    {
        Issued out;
        out.idToken = idToken(uid, email, authTime, now);
        out.refreshToken = randomToken();
        out.session = {sha256(out.refreshToken), authTime};
        return out;
    }

    std::string idToken(const std::string& uid, const std::string& email, std::int64_t authTime,
                        std::int64_t now)
    {
        // Never older than the account's last password change, which may lie in the next second.
        const std::int64_t issuedAt = std::max(now, accounts.validSince(uid).value_or(now));
        return tokens.issue(
            {uid, email, issuedAt, issuedAt + settings.tokenLifetimeSeconds, authTime});
    }

    // A clock in the settings drives both this time and steadyNow, so token lifetimes and throttle
    // windows follow one source.
    std::int64_t nowMs() const { return settings.clock ? settings.clock->nowMs() : machineNowMs(); }
    SignInThrottle::Clock::time_point steadyNow() const
    {
        return settings.clock ? settings.clock->steadyNow() : SignInThrottle::Clock::now();
    }

    std::string expiresIn() const { return std::to_string(settings.tokenLifetimeSeconds); }

    // The e-mail of a sign-up or sign-in body, checked, in lower case.
    static std::string emailOf(const Json& body)
    {
        const std::string email = textField(body, "email");
        if (email.empty())
            throw badRequest("MISSING_EMAIL");
        if (!isValidEmail(email))
            throw badRequest("INVALID_EMAIL");
        return lowerAscii(email);
    }

    // Runs the cheap checks first and the key derivation last. The account and its first session
    // are stored by one call, so an account does not appear without the session whose tokens are
    // returned.
    Json signUp(const Json& body, const std::string& address)
    {
        // The e-mail part of the key stays empty, so the limit is counted per remote address
        // whatever e-mail is asked for.
        if (signUps.isLocked({}, address, steadyNow()))
            throw badRequest(kTryLater);
        const std::string email = emailOf(body);
        const std::string password = textField(body, "password");
        if (password.empty())
            throw badRequest("MISSING_PASSWORD");
        if (isWeakPassword(password))
            throw badRequest(kWeakPassword);
        // Checked before hashing as well, so that a taken address costs no key derivation.
        if (accounts.byEmail(email))
            throw badRequest("EMAIL_EXISTS");

        // One reading serves all the times of the account and its tokens, so they agree with each
        // other.
        const std::int64_t ms = nowMs();
        AccountRecord account;
        account.uid = randomAlphanumeric(28);
        account.email = email;
        account.password = hashPassword(password, settings.pbkdf2Iterations);
        account.createdAtMs = account.lastLoginAtMs = account.passwordUpdatedAtMs = ms;
        // Equal to the issue time of the first token, which passes because the checks refuse just
        // tokens issued before validSince.
        account.validSince = ms / 1000;
        const Issued issued = issue(account.uid, email, ms / 1000, ms / 1000);
        // Another request may have taken the address since the check above; create then returns
        // false and the tokens just made are dropped.
        if (!accounts.create(account, issued.session))
            throw badRequest("EMAIL_EXISTS");
        // Here a "failure" is an account created. Refused sign-ups are not counted, since they
        // throw before this line.
        signUps.recordFailure({}, address, steadyNow());
        return {
            {"kind", "identitytoolkit#SignupNewUserResponse"},
            {"localId", account.uid},
            {"email", email},
            {"idToken", issued.idToken},
            {"refreshToken", issued.refreshToken},
            {"expiresIn", expiresIn()},
        };
    }

    // With emailPrivacy both cases get one message, so the answer does not tell whether the
    // address has an account.
    AuthError wrongCredentials(bool unknownEmail) const
    {
        if (settings.emailPrivacy)
            return badRequest("INVALID_LOGIN_CREDENTIALS");
        return badRequest(unknownEmail ? "EMAIL_NOT_FOUND" : "INVALID_PASSWORD");
    }

    // Checks the locks, then the password, then stores the session, and answers with tokens last.
    // The account read at the start is handed to storeSignIn, which uses it to notice a password
    // change made in the meantime.
    Json signIn(const Json& body, const std::string& address)
    {
        const std::string email = emailOf(body);
        const std::string password = textField(body, "password");
        if (password.empty())
            throw badRequest("MISSING_PASSWORD");
        const auto now = steadyNow();
        // Stands before the password check, so a locked sign-in costs no key derivation and is
        // refused even with the right password.
        if (throttle.isLocked(email, address, now) || emailFailures.isLocked(email, {}, now))
            throw badRequest(kTooManyAttempts);

        const auto account = accounts.byEmail(email);
        if (!account) {
            // The same work as for a wrong password, so that timing does not tell an unknown
            // address from a known one when the answers do not.
            if (settings.emailPrivacy)
                verifyPassword(password, {randomBytes(16), {}, settings.pbkdf2Iterations});
            recordFailure(email, address);
            throw wrongCredentials(true);
        }
        if (!verifyPassword(password, account->password)) {
            recordFailure(email, address);
            throw wrongCredentials(false);
        }

        const std::int64_t ms = nowMs();
        std::optional<PasswordHash> rehash;
        // The password in plain text is at hand just now, so this is the moment to raise an old
        // count. With 2000 configured, a hash made with 1000 is replaced, while one made with 3000
        // is kept.
        if (account->password.iterations < settings.pbkdf2Iterations)
            rehash = hashPassword(password, settings.pbkdf2Iterations);
        const Issued issued = issue(account->uid, email, ms / 1000, ms / 1000);
        // False when the password changed while this one was being checked.
        if (!storeSignIn(*account, ms, issued.session, rehash))
            throw wrongCredentials(false);
        // Told to `throttle` alone; emailFailures hears of a success when a reset code sets a new
        // password.
        throttle.recordSuccess(email, address);
        return {
            {"kind", "identitytoolkit#VerifyPasswordResponse"},
            {"localId", account->uid},
            {"email", email},
            {"idToken", issued.idToken},
            {"registered", true},
            {"refreshToken", issued.refreshToken},
            {"expiresIn", expiresIn()},
        };
    }

    // A sign-in needs no write to succeed: when its session cannot be stored (no room, a
    // folder that became read-only), the session is held in memory instead, so that an owner
    // can still sign in and read. False when the password changed since `account` was read.
    bool storeSignIn(const AccountRecord& account, std::int64_t ms, const NewSession& session,
                     const std::optional<PasswordHash>& rehash)
    {
        // When the store is known to be read-only the write is not tried, and the session goes
        // straight to memory.
        if (!health || !health->readOnly()) {
            try {
                return accounts.signIn(account, ms, session, rehash);
            } catch (const SqliteError& e) {
                // Other database errors go on to the caller. After a fault that can wait, control
                // falls through to the in-memory path below.
                if (!canHoldAside(e, "POST signInWithPassword"))
                    throw;
            }
        }
        // Repeats by hand the check that accounts.signIn makes in its transaction. Without it, a
        // password replaced during the key derivation would still open a session.
        const auto current = accounts.byUid(account.uid);
        if (!current || current->passwordUpdatedAtMs != account.passwordUpdatedAtMs)
            return false;
        std::lock_guard lock(heldMutex);
        // Keeps memory bounded. The map is ordered by token hash, so its first entry is an
        // arbitrary session, not the oldest; its holder has to sign in again.
        if (held.size() >= kMaxHeldSessions)
            held.erase(held.begin());
        // The time of the password change is kept along with the session, so that heldSession can
        // tell later whether the password is still the same. A rehash is not held: the next
        // sign-in that can be stored makes it again.
        held[session.refreshTokenHash] = {account.uid, session.authTime,
                                          account.passwordUpdatedAtMs};
        return true;
    }

    // Whether a write that failed this way can wait (a full disk, a folder that cannot be
    // written); told to the store's health, which logs it.
    bool canHoldAside(const SqliteError& e, const std::string& what)
    {
        const StoreFault fault = faultOf(e);
        if (fault != StoreFault::Full && fault != StoreFault::Unwritable)
            return false;
        if (health)
            health->noteFailure(e, what);
        return true;
    }

    // A session held in memory, honoured only while its account keeps the password it was
    // opened with, and stored as soon as the folder takes it.
    std::optional<Session> heldSession(const std::string& tokenHash)
    {
        // Held through the database calls as well, so two refreshes with the same token cannot
        // both move the session into the file.
        std::lock_guard lock(heldMutex);
        const auto it = held.find(tokenHash);
        if (it == held.end())
            return std::nullopt;
        // A copy, because erase below destroys the entry while its values are still needed for the
        // result.
        const HeldSession found = it->second;
        const auto account = accounts.byUid(found.uid);
        // Changing the password in the file cannot reach this map, so an outdated entry is found
        // and dropped here, when its token is next used.
        if (!account || account->passwordUpdatedAtMs != found.passwordUpdatedAtMs) {
            held.erase(it);
            return std::nullopt;
        }
        if (!health || !health->readOnly()) {
            try {
                // The entry is erased after addSession has returned. If the write throws, it stays
                // in memory, and the refresh still succeeds when the fault is one that can wait.
                accounts.addSession(found.uid, {tokenHash, found.authTime}, nowMs());
                held.erase(it);
            } catch (const SqliteError& e) {
                if (!canHoldAside(e, "POST token"))
                    throw;
            }
        }
        return Session{found.uid, account->email, found.authTime};
    }

    // Counts each failure twice: for the e-mail together with the remote address, and for the
    // e-mail alone. Guesses at one account spread over many addresses thus still add up in
    // emailFailures.
    void recordFailure(const std::string& email, const std::string& address)
    {
        const auto now = steadyNow();
        throttle.recordFailure(email, address, now);
        emailFailures.recordFailure(email, {}, now);
    }

    // Sends no mail itself. It stores a code and its link in the reset outbox, from which
    // pendingResets reads them.
    Json sendOobCode(const Json& body, const std::string& address)
    {
        const std::string requestType = textField(body, "requestType");
        if (requestType.empty())
            throw badRequest("MISSING_REQ_TYPE");
        if (requestType != "PASSWORD_RESET")
            throw badRequest("INVALID_REQ_TYPE : Only PASSWORD_RESET is supported.");
        const std::string email = emailOf(body);
        // Counted whether or not the address has an account, so that the limit tells nothing.
        const auto now = steadyNow();
        // Both limits are checked before either is counted, so a refused request does not add to
        // them.
        if (resets.isLocked(email, address, now) || emailResets.isLocked(email, {}, now))
            throw badRequest(kTryLater);
        resets.recordFailure(email, address, now);
        emailResets.recordFailure(email, {}, now);
        // Built before the account is looked up, so that known and unknown addresses get the same
        // body under emailPrivacy.
        const Json done = {{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"},
                           {"email", email}};
        const auto account = accounts.byEmail(email);
        if (!account) {
            if (settings.emailPrivacy)
                return done;
            throw badRequest("EMAIL_NOT_FOUND");
        }
        const std::int64_t ms = nowMs();
        PendingReset reset;
        reset.email = email;
        reset.code = randomToken();
        reset.link = resetLink(reset.code);
        // The lifetime is in seconds and the expiry in milliseconds: 3600 s adds 3600000.
        reset.expiresAtMs = ms + settings.resetCodeLifetimeSeconds * 1000;
        accounts.addReset(account->uid, reset, ms);
        return done;
    }

    // Serves two steps of a client: with the code alone it returns the e-mail the code belongs to,
    // and with newPassword it uses the code up. A weak password is refused before useReset, so the
    // code can be tried again.
    Json resetPassword(const Json& body)
    {
        const std::string code = textField(body, "oobCode");
        if (code.empty())
            throw badRequest("MISSING_OOB_CODE");
        const std::string password = textField(body, "newPassword");
        // Checked before any key derivation, so that made-up codes cost nothing.
        const auto checked = accounts.checkReset(code, nowMs());
        if (const auto* outcome = std::get_if<ResetOutcome>(&checked))
            throw badRequest(resetCode(*outcome));
        std::string email = std::get<std::string>(checked);
        // Without a new password the code is only checked, and stays usable.
        if (!password.empty()) {
            if (isWeakPassword(password))
                throw badRequest(kWeakPassword);
            const PasswordHash hash = hashPassword(password, settings.pbkdf2Iterations);
            // The check is made anew here, since the code may have expired or been used while the
            // hash was derived. useReset also writes the e-mail, which is why `email` is not
            // const.
            const ResetOutcome outcome = accounts.useReset(code, hash, nowMs(), email);
            if (outcome != ResetOutcome::Done)
                throw badRequest(resetCode(outcome));
            // A new password ends what the guesses at the old one set off.
            emailFailures.recordSuccess(email, {});
            // The outcome carries the e-mail but not the uid, which the listener needs. If the
            // account was removed in between, there is nothing to report.
            if (const auto account = accounts.byEmail(email))
                sessionsEnded(account->uid);
        }
        return {{"kind", "identitytoolkit#ResetPasswordResponse"},
                {"email", email},
                {"requestType", "PASSWORD_RESET"}};
    }

    // The account of an ID token given to an account operation.
    AccountRecord authenticate(const Json& body)
    {
        const std::string token = textField(body, "idToken");
        // The codec counts in seconds, the clock in milliseconds.
        const CheckedIdToken checked = tokens.check(token, nowMs() / 1000);
        if (checked.status == CheckedIdToken::Status::Malformed)
            throw badRequest("INVALID_ID_TOKEN");
        if (checked.status == CheckedIdToken::Status::Expired)
            throw badRequest("TOKEN_EXPIRED");
        // The token alone does not prove that the account still exists, so it is read anew, and a
        // removed account is refused even while its token has time left.
        auto account = accounts.byUid(checked.claims.uid);
        if (!account)
            throw badRequest("USER_NOT_FOUND");
        // With validSince 1001 a token issued at 1000 is refused and one issued at 1001 passes.
        // The client gets the same answer as for a token that ran out.
        if (checked.claims.issuedAt < account->validSince)
            throw badRequest("TOKEN_EXPIRED");
        return *account;
    }

    // Changes the password, hands out new tokens, or does both, depending on the fields given.
    // With neither, it answers with the account's data and writes nothing.
    Json update(const Json& body)
    {
        const AccountRecord account = authenticate(body);
        // Anything else the real service can change would be ignored here, and a success
        // answered for a change not made.
        for (const char* field : {"email", "displayName", "photoUrl", "deleteAttribute",
                                  "deleteProvider", "phoneNumber"}) {
            // The presence of the field is enough, even with a null value.
            if (body.contains(field))
                throw badRequest("OPERATION_NOT_ALLOWED : Only the password can be changed.");
        }
        const std::string password = textField(body, "password");
        const bool returnTokens = boolField(body, "returnSecureToken");
        Json out = {{"kind", "identitytoolkit#SetAccountInfoResponse"},
                    {"localId", account.uid},
                    {"email", account.email},
                    {"emailVerified", false}};
        // Used for the token and for the change itself, so that both work out the same validSince.
        const std::int64_t ms = nowMs();
        std::optional<Issued> issued;
        // A token that comes with a new password must be dated as validSinceAfterChange dates the
        // change. With ms = 5250 it is issued for second 6; one issued for second 5 would be
        // refused as older than the new password.
        if (returnTokens)
            issued = issue(account.uid, account.email, ms / 1000,
                           password.empty() ? ms / 1000 : validSinceAfterChange(ms));
        if (!password.empty()) {
            if (isWeakPassword(password))
                throw badRequest(kWeakPassword);
            const PasswordHash hash = hashPassword(password, settings.pbkdf2Iterations);
            const auto session = issued ? std::optional<NewSession>(issued->session) : std::nullopt;
            // setPassword ends the account's sessions and opens the new one in the same
            // transaction. Adding the session beforehand would let it be ended with the others.
            if (!accounts.setPassword(account.uid, hash, ms, session))
                throw badRequest("USER_NOT_FOUND");
            // Told after the commit, so that a listener that looks at the account finds the change
            // made.
            sessionsEnded(account.uid);
        } else if (issued && !accounts.addSession(account.uid, issued->session, ms)) {
            throw badRequest("USER_NOT_FOUND");
        }
        if (issued) {
            out["idToken"] = issued->idToken;
            out["refreshToken"] = issued->refreshToken;
            out["expiresIn"] = expiresIn();
        }
        return out;
    }

    Json lookup(const Json& body)
    {
        const AccountRecord a = authenticate(body);
        // The units and types differ by field: validSince is in seconds and the other times are in
        // milliseconds, and all but passwordUpdatedAt go out as text.
        const Json user = {
            {"localId", a.uid},
            {"email", a.email},
            {"emailVerified", false},
            {"passwordUpdatedAt", a.passwordUpdatedAtMs},
            {"validSince", std::to_string(a.validSince)},
            {"lastLoginAt", std::to_string(a.lastLoginAtMs)},
            {"createdAt", std::to_string(a.createdAtMs)},
        };
        return {{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", Json::array({user})}};
    }

    Json remove(const Json& body)
    {
        const AccountRecord account = authenticate(body);
        // False when another request removed the account after authenticate had read it.
        if (!accounts.remove(account.uid))
            throw badRequest("USER_NOT_FOUND");
        sessionsEnded(account.uid);
        return {{"kind", "identitytoolkit#DeleteAccountResponse"}};
    }

    // Exchanges a refresh token for a new ID token. The body may be JSON or form-encoded; a
    // Content-Type that does not start with "application/json" is read as a form.
    Json refresh(const StoreRequest& req)
    {
        std::string grantType;
        std::string refreshToken;
        if (req.header("Content-Type").starts_with("application/json")) {
            const Json body = parseJsonBody(req.body);
            grantType = textField(body, "grant_type");
            refreshToken = textField(body, "refresh_token");
        } else {
            const StoreParams form = parseQueryText(req.body);
            grantType = paramValue(form, "grant_type");
            refreshToken = paramValue(form, "refresh_token");
        }
        if (grantType != "refresh_token")
            throw badRequest("INVALID_GRANT_TYPE");
        if (refreshToken.empty())
            throw badRequest("MISSING_REFRESH_TOKEN");
        // The file and the in-memory map are both keyed by this hash, so the token itself is not
        // needed to look a session up.
        const std::string tokenHash = sha256(refreshToken);
        // The file comes first; memory is asked for a session that could not be stored when it was
        // opened.
        auto session = accounts.session(tokenHash);
        if (!session)
            session = heldSession(tokenHash);
        if (!session)
            throw badRequest("INVALID_REFRESH_TOKEN");
        // Keeps the authTime of the original sign-in, so a refresh does not look like a new one.
        // The answer carries this token under two names and returns the refresh token unchanged.
        const std::string token =
            idToken(session->uid, session->email, session->authTime, nowMs() / 1000);
        return {
            {"access_token", token},
            {"expires_in", expiresIn()},
            {"token_type", "Bearer"},
            {"refresh_token", refreshToken},
            {"id_token", token},
            {"user_id", session->uid},
            {"project_id", settings.projectId},
        };
    }

    // Calls the listener on the request's own thread, so the answer waits until it returns.
    // Without a listener nothing happens.
    void sessionsEnded(const std::string& uid) const
    {
        if (sessionsEndedListener)
            sessionsEndedListener(uid);
    }

    Json run(const std::string& op, const StoreRequest& req)
    {
        // Comes before parseJsonBody, which would refuse the form-encoded body that a token
        // request may have.
        if (op == "token")
            return refresh(req);
        const Json body = parseJsonBody(req.body);
        if (op == "signUp")
            return signUp(body, req.remoteAddr);
        if (op == "signInWithPassword")
            return signIn(body, req.remoteAddr);
        if (op == "sendOobCode")
            return sendOobCode(body, req.remoteAddr);
        if (op == "resetPassword")
            return resetPassword(body);
        if (op == "update")
            return update(body);
        if (op == "lookup")
            return lookup(body);
        // Reached for "delete", the one remaining name that checkedOperation lets through. A name
        // added to kOps needs its own branch above, or its requests would remove the account.
        return remove(body);
    }

    // What is needed to store the session later, and the password time that tells whether it is
    // still valid.
    struct HeldSession {
        std::string uid;
        std::int64_t authTime = 0;
        std::int64_t passwordUpdatedAtMs = 0;
    };

    AuthSettings settings;
    StoreHealth* health;
    std::function<void(const std::string& uid)> sessionsEndedListener;
    // By the hash of their refresh tokens. A restart forgets them: their holders sign in again.
    std::mutex heldMutex;
    // Guarded by heldMutex, as requests may add, move and drop entries at the same time.
    std::map<std::string, HeldSession> held;
    // Account operations on one connection; token checks of database requests on their own,
    // so that they never wait behind a sign-in's commit.
    AccountDb accounts;
    AccountDb verifier;
    IdTokenCodec tokens;
    SignInThrottle throttle;
    // Keyed by e-mail with an empty address, unlike `throttle`, which gets both.
    SignInThrottle emailFailures{settings.maxFailuresPerEmail, kHour, kHour};
    SignInThrottle signUps{settings.maxSignUpsPerAddress, kHour, kHour};
    // Has the same limits as `throttle` but its own counts, so that asking for resets does not
    // lock sign-ins, nor the reverse.
    SignInThrottle resets{settings.maxFailedSignIns,
                          std::chrono::seconds(settings.failureWindowSeconds),
                          std::chrono::seconds(settings.lockoutSeconds)};
    SignInThrottle emailResets{settings.maxFailuresPerEmail, kHour, kHour};
};

AuthService::AuthService(const std::filesystem::path& dataDir, AuthSettings settings,
                         StoreHealth* health)
    : d(std::make_unique<Impl>(dataDir, std::move(settings), health))
{
}

AuthService::~AuthService() = default;

// Matches by host prefix alone. An unknown operation under these prefixes is therefore also an
// auth request, and checkedOperation answers it with a 404 in the services' form.
bool AuthService::isAuthPath(const std::string& path)
{
    return path.starts_with("/identitytoolkit.googleapis.com/") ||
           path.starts_with("/securetoken.googleapis.com/");
}

namespace {

// The operation a request names; throws the refusal of an unknown one or of a missing key.
std::string checkedOperation(const StoreRequest& req)
{
    static const std::vector<std::string> kOps = {
        "signUp", "signInWithPassword", "sendOobCode", "resetPassword", "update", "lookup",
        "delete"};
    std::string op;
    if (req.path == kTokenPath)
        op = "token";
    else if (req.path.starts_with(kAccountsPrefix))
        op = req.path.substr(kAccountsPrefix.size());
    // A path that fits neither form leaves `op` empty, which is not in the list and so is refused.
    // A known path with a method other than POST gets the same 404.
    const bool known = op == "token" || std::find(kOps.begin(), kOps.end(), op) != kOps.end();
    if (!known || req.method != "POST")
        throw AuthError{404, "Not Found", "notFound", "NOT_FOUND"};
    // Tested after the path, so an unknown operation is reported as such even when the key is
    // missing too.
    if (paramValue(queryOf(req), "key").empty())
        throw AuthError{403, "The request is missing a valid API key.", "forbidden",
                        "PERMISSION_DENIED"};
    return op;
}

} // namespace

// Catches refusals alone. Database and other errors pass through to the caller, which can answer
// them in the same form with answerFault.
void AuthService::handle(const StoreRequest& req, StoreAnswer& res)
{
    try {
        const std::string op = checkedOperation(req);
        answer(res, 200, d->run(op, req));
    } catch (const AuthError& e) {
        answerError(res, e);
    }
}

// Leaves out signInWithPassword and token, which can succeed while the folder takes no writes
// because their sessions may stay in memory, and lookup, which just reads. A new operation that
// must write belongs in this list.
bool AuthService::writesAlways(const StoreRequest& req)
{
    const std::string op = req.path.starts_with(kAccountsPrefix)
                               ? req.path.substr(kAccountsPrefix.size())
                               : std::string();
    return op == "signUp" || op == "sendOobCode" || op == "resetPassword" || op == "update" ||
           op == "delete";
}

// Gives 507 and 500 their own codes and any other status UNAVAILABLE. The code goes into the
// status field and in front of the text, as in "INTERNAL : text".
void AuthService::answerFault(StoreAnswer& res, int status, const std::string& text)
{
    const char* code = status == 507 ? "INSUFFICIENT_STORAGE" : "UNAVAILABLE";
    if (status == 500)
        code = "INTERNAL";
    answerError(res, AuthError{status, std::string(code) + " : " + text, "backendError", code});
}

// Makes the check that handle makes first, which needs the path, the method and the query but no
// body. When it returns false, `res` already holds the refusal.
bool AuthService::checkHead(const StoreRequest& req, StoreAnswer& res)
{
    try {
        checkedOperation(req);
        return true;
    } catch (const AuthError& e) {
        answerError(res, e);
        return false;
    }
}

// Returns the user, or the text of the refusal. The token's own checks come first, so a malformed
// or expired one costs no database read.
std::variant<TokenUser, std::string> AuthService::verifyIdToken(std::string_view token)
{
    static const std::string kUnreadable = "Could not parse auth token.";
    static const std::string kExpired = "Auth token is expired";
    const CheckedIdToken checked = d->tokens.check(token, d->nowMs() / 1000);
    if (checked.status == CheckedIdToken::Status::Malformed)
        return kUnreadable;
    if (checked.status == CheckedIdToken::Status::Expired)
        return kExpired;
    // Goes through `verifier`, not `accounts`, so this frequent check does not queue for the mutex
    // that account operations hold.
    const auto validSince = d->verifier.validSince(checked.claims.uid);
    // A missing account counts as unreadable, not expired, since a refresh could not bring it
    // back.
    if (!validSince)
        return kUnreadable;
    // Issued before the password last changed: the client refreshes, and finds its session
    // ended too.
    if (checked.claims.issuedAt < *validSince)
        return kExpired;
    return TokenUser{checked.claims.uid, checked.claims.email, checked.claims.expiresAt};
}

std::int64_t AuthService::nowMs() const
{
    return d->nowMs();
}

void AuthService::setSessionsEndedListener(std::function<void(const std::string& uid)> listener)
{
    d->sessionsEndedListener = std::move(listener);
}

std::vector<PendingReset> AuthService::pendingResets(const std::filesystem::path& dataDir,
                                                     const StoreClock& clock)
{
    const auto file = AccountDb::fileIn(dataDir);
    // Without the file there are no accounts, hence no resets; returning here also avoids opening
    // a database just to find it empty.
    if (!std::filesystem::exists(file))
        return {};
    AccountDb db(file);
    return db.pendingResets(clock.nowMs());
}

// Returns an empty string on success and the reason in words otherwise. The code is checked before
// the password, so a dead code is reported as such whatever the password looks like, and a weak
// password leaves the code usable.
std::string AuthService::resetPassword(const std::filesystem::path& dataDir,
                                       const std::string& code, const std::string& newPassword,
                                       const StoreClock& clock)
{
    const auto file = AccountDb::fileIn(dataDir);
    if (!std::filesystem::exists(file))
        return resetReason(ResetOutcome::UnknownCode);
    AccountDb db(file);
    const auto checked = db.checkReset(code, clock.nowMs());
    if (const auto* outcome = std::get_if<ResetOutcome>(&checked))
        return resetReason(*outcome);
    if (isWeakPassword(newPassword))
        return "the password must have at least 6 characters";
    // The server writes its configured count into the file when it starts, which lets this path
    // hash with the same strength without knowing the settings.
    const PasswordHash hash =
        hashPassword(newPassword, db.iterations().value_or(kDefaultIterations));
    std::string email;
    // Can still fail after the check above, if the code expires or is used while the hash is
    // derived. The e-mail it writes is not needed here.
    const ResetOutcome outcome = db.useReset(code, hash, clock.nowMs(), email);
    return outcome == ResetOutcome::Done ? std::string() : resetReason(outcome);
}

} // namespace tq::store
