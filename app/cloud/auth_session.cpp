#include "cloud/auth_session.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr qint64 kRenewBeforeSeconds = 60;

Error notSignedIn()
{
    return {u"NOT_SIGNED_IN"_s, AuthClient::messageFor(u"NOT_SIGNED_IN"_s), 0};
}

Error sessionChanged()
{
    return {u"SESSION_CHANGED"_s, u"L’utilisateur connecté a changé ; veuillez réessayer."_s, 0};
}

// Refusals after which the refresh token is worth nothing: the account must sign in again.
bool endsSession(const QString& code)
{
    return code == u"INVALID_REFRESH_TOKEN"_s || code == u"USER_NOT_FOUND"_s ||
           code == u"TOKEN_EXPIRED"_s || code == u"USER_DISABLED"_s;
}

} // namespace

AuthSession::AuthSession(AuthClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
}

void AuthSession::signedIn(AuthTokens tokens)
{
    m_tokens = std::move(tokens);
    ++m_generation;
    Q_EMIT userChanged();
}

void AuthSession::signOut()
{
    if (!m_tokens)
        return;
    m_tokens.reset();
    ++m_generation;
    Q_EMIT userChanged();
}

QCoro::Task<Result<QString>> AuthSession::idToken()
{
    if (!m_tokens)
        co_return notSignedIn();
    const qint64 left = QDateTime::currentDateTimeUtc().secsTo(m_tokens->expiresAt);
    // A copy: QCoro 0.8 moves from an lvalue given to co_return, and would empty the member.
    if (left > kRenewBeforeSeconds)
        co_return QString(m_tokens->idToken);
    Result<QString> renewed = co_await refreshNow();
    co_return renewed;
}

QCoro::Task<Result<QString>> AuthSession::refreshNow()
{
    if (!m_tokens)
        co_return notSignedIn();
    const quint64 generation = m_generation;
    const QString uid = m_tokens->uid;
    const QString refreshToken = m_tokens->refreshToken;
    const Result<AuthTokens> renewed = co_await m_client.refresh(refreshToken);
    // Another user may have signed in, or this one out, while the answer was on its way.
    if (!m_tokens || m_generation != generation)
        co_return m_tokens ? sessionChanged() : notSignedIn();
    if (!renewed) {
        if (endsSession(renewed.error().code))
            signOut();
        co_return renewed.error();
    }
    const AuthTokens& fresh = renewed.value();
    if (!fresh.uid.isEmpty() && fresh.uid != uid) {
        signOut();
        co_return notSignedIn();
    }
    m_tokens->idToken = fresh.idToken;
    m_tokens->refreshToken = fresh.refreshToken;
    m_tokens->expiresAt = fresh.expiresAt;
    co_return QString(m_tokens->idToken);
}

} // namespace tq
