#pragma once

#include "core/result.h"
#include "model/user_role_model.h"

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace tq {

class AuthClient;
class AuthSession;
class SignInState;

// Who signed in. The sign-in state and the session already hold it.
struct SignInOutcome {
    enum class Kind { Owner, SubUser };
    Kind kind = Kind::Owner;
    QString accountId;
    std::optional<UserRoleModel> role; // a sub-user's
};

// What a sign-up made: a new account opens the shop profile form, an existing one the
// dashboard.
struct SignUpOutcome {
    enum class Kind { NewAccount, ExistingAccount };
    Kind kind = Kind::NewAccount;
    QString accountId;
};

// Sign-in behind the sign-in screens, which set the e-mail and password as they are typed.
// The routine takes the password out of its field as it starts: it never outlives one attempt.
// Only a sign-in that succeeded as a whole changes the session, the sign-in state and the
// settings; a failure leaves all three as they were. Errors carry the service's code
// ("EMAIL_NOT_FOUND", "INVALID_LOGIN_CREDENTIALS", "NETWORK", ...) or our own
// ("ROLE_LOOKUP_FAILED", "INVALID_NODE", ...) with the French text to show.
class LogInRepo final {
    Q_DISABLE_COPY_MOVE(LogInRepo)

public:
    LogInRepo(QNetworkAccessManager& network, AuthSession& session, SignInState& state);

    const QString& email() const { return m_email; }
    void setEmail(QString email) { m_email = std::move(email); }
    void setPassword(QString password) { m_password = std::move(password); }
    bool hasPassword() const { return !m_password.isEmpty(); }

    // An account with a role record at "Admin Panel/User Role/<its id>" is a sub-user of the
    // shop that record names; any other is an owner, on its own node with every permission.
    QCoro::Task<Result<SignInOutcome>> signIn();
    // Asks the authentication service to send `email` the means to choose a new password.
    QCoro::Task<Result<Done>> sendPasswordReset(QString email);

private:
    QNetworkAccessManager& m_network;
    AuthSession& m_session;
    SignInState& m_state;
    QString m_email;
    QString m_password;
};

// Sign-up behind the sign-up screens: the new account is an owner with every permission.
// Unlike a sign-in, it leaves the settings flag "loginOrNot" alone.
class SignUpRepo final {
    Q_DISABLE_COPY_MOVE(SignUpRepo)

public:
    SignUpRepo(AuthSession& session, SignInState& state);

    const QString& email() const { return m_email; }
    void setEmail(QString email) { m_email = std::move(email); }
    void setPassword(QString password) { m_password = std::move(password); }
    bool hasPassword() const { return !m_password.isEmpty(); }

    QCoro::Task<Result<SignUpOutcome>> signUp();

private:
    AuthSession& m_session;
    SignInState& m_state;
    QString m_email;
    QString m_password;
};

// For the roles screens: an account made or removed for someone else while the owner stays
// signed in. Neither touches the session or the sign-in state.

// Gives the new account's id, for its role record.
QCoro::Task<Result<QString>> createDetachedAccount(AuthClient& client, QString email,
                                                   QString password);
// Removes an account by signing in as it (its owner types its password).
QCoro::Task<Result<Done>> deleteDetachedAccount(AuthClient& client, QString email,
                                                QString password);

} // namespace tq
