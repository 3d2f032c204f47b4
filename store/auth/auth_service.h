#pragma once

#include "auth/store_clock.h"
#include "http/store_message.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tq::store {

class StoreHealth;

struct AuthSettings {
    std::string projectId = "tallyquill-local";
    int pbkdf2Iterations = 600000;
    std::int64_t tokenLifetimeSeconds = 3600;
    // E-mail enumeration protection: one error for an unknown e-mail and a wrong password.
    bool emailPrivacy = false;
    // Per pair of e-mail and client address; reset requests are counted the same way.
    int maxFailedSignIns = 5;
    std::int64_t failureWindowSeconds = 600;
    std::int64_t lockoutSeconds = 300;
    // Within an hour: failed sign-ins (and reset requests) per e-mail from every address
    // together, so that rotating addresses does not multiply the guesses, and new accounts
    // per client address, as the hosted service allows.
    int maxFailuresPerEmail = 50;
    int maxSignUpsPerAddress = 100;
    std::int64_t resetCodeLifetimeSeconds = 3600;
    // The machine's clock when none; a test shares one with the store and moves it on.
    std::shared_ptr<StoreClock> clock;
};

struct TokenUser {
    std::string uid;
    std::string email;
    // When the token expires, in seconds since the epoch.
    std::int64_t expiresAt = 0;
};

struct PendingReset {
    std::string email;
    std::string code;
    std::string link;
    std::int64_t expiresAtMs = 0;
};

// Accounts, passwords and tokens, kept in their own SQLite file in the data folder.
class AuthService {
public:
    // With `health`, a sign-in whose session cannot be stored holds it in memory, and in
    // read-only mode does not try.
    AuthService(const std::filesystem::path& dataDir, AuthSettings settings,
                StoreHealth* health = nullptr);
    ~AuthService();
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;

    // "/identitytoolkit.googleapis.com/v1/accounts:<op>" and
    // "/securetoken.googleapis.com/v1/token".
    static bool isAuthPath(const std::string& path);
    void handle(const StoreRequest& req, StoreAnswer& res);
    // Whether the operation always writes (a sign-up, a password change), so that read-only
    // mode refuses it; a sign-in and a refresh need no write.
    static bool writesAlways(const StoreRequest& req);
    // A refusal of the store itself (no room, read-only) in the services' error form.
    static void answerFault(StoreAnswer& res, int status, const std::string& text);
    // Refuses, before its body is read, a request that handle() refuses whatever its body.
    bool checkHead(const StoreRequest& req, StoreAnswer& res);

    // The store's time in milliseconds since the epoch, which tokens expire by.
    std::int64_t nowMs() const;

    // The user of a database request's ID token, or the text of the 401 to answer.
    std::variant<TokenUser, std::string> verifyIdToken(std::string_view token);

    // Told, after the change, of an account whose ID tokens no longer hold (its password
    // changed, it was deleted); set before serving.
    void setSessionsEndedListener(std::function<void(const std::string& uid)> listener);

    // For the command line; work whether or not a store serves the folder. Codes expire by
    // `clock`: the machine's, or in a test the one the store is given.
    static std::vector<PendingReset> pendingResets(const std::filesystem::path& dataDir,
                                                   const StoreClock& clock = {});
    // Empty on success, else the reason.
    static std::string resetPassword(const std::filesystem::path& dataDir, const std::string& code,
                                     const std::string& newPassword, const StoreClock& clock = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tq::store
