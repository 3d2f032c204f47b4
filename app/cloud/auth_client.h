#pragma once

#include "cloud/cloud_options.h"
#include "core/result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

class QNetworkAccessManager;

namespace tq {

// What the authentication service gives for a signed-in account.
struct AuthTokens {
    QString uid;
    QString email;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt; // of the ID token, by this machine's clock
    bool isNewAccount = false;
};

// The e-mail and password authentication REST service. Each call stands alone: it touches no
// session, so that accounts can be made or removed for others while one user stays signed in.
// Errors carry the service's code ("EMAIL_EXISTS", "INVALID_PASSWORD", ...) in `code`, "NETWORK"
// when no answer came, and a French message; never an address, a token or a password.
class AuthClient final {
public:
    AuthClient(QNetworkAccessManager& network, CloudOptions options);

    QCoro::Task<Result<AuthTokens>> signUp(const QString& email, const QString& password);
    QCoro::Task<Result<AuthTokens>> signIn(const QString& email, const QString& password);
    QCoro::Task<Result<Done>> sendPasswordReset(const QString& email);
    QCoro::Task<Result<AuthTokens>> refresh(const QString& refreshToken);
    QCoro::Task<Result<Done>> deleteAccount(const QString& idToken);

    const CloudOptions& options() const { return m_options; }

    // The French text for a service error code.
    static QString messageFor(const QString& code);

private:
    QNetworkAccessManager& m_network;
    CloudOptions m_options;
};

} // namespace tq
