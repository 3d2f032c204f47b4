#pragma once

#include "cloud/auth_client.h"

#include <QObject>

#include <optional>

namespace tq {

// The signed-in account's tokens, renewed before they expire. Its signal tells every change of
// the signed-in user (the sign-in guard watches it).
class AuthSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthSession)

public:
    AuthSession(AuthClient& client, QObject* parent = nullptr);

    bool isSignedIn() const { return m_tokens.has_value(); }
    QString uid() const { return m_tokens ? m_tokens->uid : QString(); }
    QString email() const { return m_tokens ? m_tokens->email : QString(); }

    void signedIn(AuthTokens tokens);
    void signOut();

    // A current ID token, refreshed first when it expires within a minute.
    QCoro::Task<Result<QString>> idToken();
    // After the store refused a token: renew it now.
    QCoro::Task<Result<QString>> refreshNow();

    AuthClient& client() { return m_client; }

Q_SIGNALS:
    void userChanged();

private:
    AuthClient& m_client;
    std::optional<AuthTokens> m_tokens;
    // Counts sign-ins and sign-outs, so that a renewal answered after one is not kept.
    quint64 m_generation = 0;
};

} // namespace tq
