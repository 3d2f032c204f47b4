/*
 * Turns account operations into HTTPS POSTs to a REST authentication service and its answers into
 * tokens, a plain done, or an error with a code and a French message. Each operation builds a
 * keyed address and a body, then awaits one shared helper that checks the address, sends the
 * request and sorts the outcomes. The helper yields a JSON object or an error, and the operation
 * picks from it what it needs. Nothing is stored between calls: the client holds just the network
 * manager and its options, and keeping the tokens is left to the caller.
 */
#include "cloud/auth_client.h"

#include "cloud/http_exchange.h"
#include "cloud/rest_client.h"
#include "cloud/tls.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// Used when an answer gives no usable lifetime.
constexpr qint64 kDefaultLifetimeSeconds = 3600;
const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kForm = QByteArrayLiteral("application/x-www-form-urlencoded");

// "WEAK_PASSWORD", never free text: a service's sentence may echo what was sent.
bool isPlainCode(const QString& code)
{
    // The empty test must come first, since front() needs at least one character. isUpper() also
    // accepts letters such as 'É', which the loop below then refuses.
    if (code.isEmpty() || code.size() > 64 || !code.front().isUpper())
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

// The service's code of a refusal: its message up to " : ".
QString codeOf(int status, const QByteArray& body)
{
    // A body that is not JSON, or has no error object, gives an empty object here, so both lookups
    // below yield empty strings and the HTTP status decides.
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(u"error"_s).toObject();
    const QString message = error.value(u"message"_s).toString();
    // "WEAK_PASSWORD : some advice" gives "WEAK_PASSWORD"; a message without " : " is taken whole
    // and must then pass as a code itself.
    const QString code = message.section(u" : "_s, 0, 0).trimmed();
    if (isPlainCode(code))
        return code;
    const QString state = error.value(u"status"_s).toString();
    if (isPlainCode(state))
        return state;
    // An HTML page sent with status 503 ends here as "HTTP_503", which is itself a plain code and
    // so can be shown by messageFor.
    return u"HTTP_%1"_s.arg(status);
}

// The message is built from the code alone, so the service's own wording never reaches the user.
Error serviceError(const QString& code, int status)
{
    return {code, AuthClient::messageFor(code), status};
}

Error unexpectedAnswer(int status)
{
    return {u"INVALID_ANSWER"_s, u"Réponse inattendue du service d’authentification."_s, status};
}

QDateTime expiryAfter(const QJsonValue& seconds)
{
    // The services send a text ("3600"); a number is taken as well.
    bool ok = seconds.isDouble();
    // "3600" and 3600 both give 3600. A missing field reads as an empty text, which fails to parse
    // and clears ok.
    qint64 lifetime = ok ? seconds.toInteger() : seconds.toString().toLongLong(&ok);
    // Zero or a negative lifetime would make the token look expired on arrival, and AuthSession
    // would then renew it at every request.
    if (!ok || lifetime <= 0)
        lifetime = kDefaultLifetimeSeconds;
    return QDateTime::currentDateTimeUtc().addSecs(lifetime);
}

// One call of the service; its JSON answer when it said 200.
QCoro::Task<Result<QJsonObject>> call(QNetworkAccessManager& network, QUrl url,
                                      QByteArray contentType, QByteArray body, int timeoutMs)
{
    if (!url.isValid())
        co_return Error{u"INVALID_ADDRESS"_s, u"Adresse du service d’authentification invalide."_s,
                        0};
    // Checked before the request exists, so a password or token in the body is not sent over a
    // refused transport.
    if (!isSecureTransport(url))
        co_return insecureTransportError();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(timeoutMs);
    const QByteArray verb = QByteArrayLiteral("POST");
    const HttpAnswer answer = co_await exchange(network, request, verb, std::move(body));
    // Status 0 means that no HTTP answer came, so there is no body to search for a code.
    if (answer.status == 0)
        co_return networkError();
    // Any other status is a refusal, even another 2xx.
    if (answer.status != 200)
        co_return serviceError(codeOf(answer.status, answer.body), answer.status);
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // A 200 whose body is an array or not JSON is an error too, so callers can rely on having an
    // object.
    if (!document.isObject())
        co_return unexpectedAnswer(answer.status);
    co_return document.object();
}

// Shared by signUp and signIn, whose answers use the same field names; an error passes through
// unchanged.
Result<AuthTokens> accountTokens(const Result<QJsonObject>& answer, bool isNewAccount)
{
    if (!answer)
        return answer.error();
    const QJsonObject& o = answer.value();
    AuthTokens tokens;
    tokens.uid = o.value(u"localId"_s).toString();
    tokens.email = o.value(u"email"_s).toString();
    tokens.idToken = o.value(u"idToken"_s).toString();
    tokens.refreshToken = o.value(u"refreshToken"_s).toString();
    tokens.expiresAt = expiryAfter(o.value(u"expiresIn"_s));
    tokens.isNewAccount = isNewAccount;
    // The session cannot work without these three. A missing e-mail is let through.
    if (tokens.uid.isEmpty() || tokens.idToken.isEmpty() || tokens.refreshToken.isEmpty())
        return unexpectedAnswer(200);
    return tokens;
}

// The key is percent-encoded, so "a&b" travels as "a%26b" and stays one parameter. Strict parsing
// makes a malformed base address an invalid QUrl, which call() reports as INVALID_ADDRESS.
QUrl withKey(const QString& url, const QString& apiKey)
{
    return QUrl::fromEncoded(url.toUtf8() + "?key=" + QUrl::toPercentEncoding(apiKey),
                             QUrl::StrictMode);
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The network manager is held by reference and must outlive this client and its running calls; the
// options are the client's own copy.
AuthClient::AuthClient(QNetworkAccessManager& network, CloudOptions options)
    : m_network(network)
    , m_options(std::move(options))
{
}

// The request bodies are made before the first suspension, so that the caller's strings need
// not outlive the call; arguments of co_await are named values, never temporaries, which
// GCC 12 can destroy twice.
QCoro::Task<Result<AuthTokens>> AuthClient::signUp(const QString& email, const QString& password)
{
    const QUrl url = withKey(m_options.accountsUrl(u"signUp"_s), m_options.apiKey);
    const QByteArray body =
        compact({{u"email"_s, email}, {u"password"_s, password}, {u"returnSecureToken"_s, true}});
    const Result<QJsonObject> answer =
        co_await call(m_network, url, kJson, body, m_options.requestTimeoutMs);
    co_return accountTokens(answer, true);
}

QCoro::Task<Result<AuthTokens>> AuthClient::signIn(const QString& email, const QString& password)
{
    const QUrl url = withKey(m_options.accountsUrl(u"signInWithPassword"_s), m_options.apiKey);
    const QByteArray body =
        compact({{u"email"_s, email}, {u"password"_s, password}, {u"returnSecureToken"_s, true}});
    const Result<QJsonObject> answer =
        co_await call(m_network, url, kJson, body, m_options.requestTimeoutMs);
    co_return accountTokens(answer, false);
}

QCoro::Task<Result<Done>> AuthClient::sendPasswordReset(const QString& email)
{
    const QUrl url = withKey(m_options.accountsUrl(u"sendOobCode"_s), m_options.apiKey);
    const QByteArray body = compact({{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, email}});
    const Result<QJsonObject> answer =
        co_await call(m_network, url, kJson, body, m_options.requestTimeoutMs);
    // The content of the answer is ignored, but call() still requires a JSON object.
    if (!answer)
        co_return answer.error();
    co_return Done{};
}

QCoro::Task<Result<AuthTokens>> AuthClient::refresh(const QString& refreshToken)
{
    // Needed after the suspension below, when the caller's string may be gone.
    const QString given = refreshToken;
    const QUrl url = withKey(m_options.tokenUrl(), m_options.apiKey);
    // This endpoint takes a form, not JSON. Encoding keeps a '+', '&' or '=' within the token from
    // being read as form syntax.
    const QByteArray body =
        "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(given);
    const Result<QJsonObject> answer =
        co_await call(m_network, url, kForm, body, m_options.requestTimeoutMs);
    if (!answer)
        co_return answer.error();
    // The token endpoint uses other field names than the account calls, and no e-mail is read:
    // AuthSession keeps the one it has.
    const QJsonObject& o = answer.value();
    AuthTokens tokens;
    tokens.uid = o.value(u"user_id"_s).toString();
    tokens.idToken = o.value(u"id_token"_s).toString();
    tokens.refreshToken = o.value(u"refresh_token"_s).toString();
    tokens.expiresAt = expiryAfter(o.value(u"expires_in"_s));
    if (tokens.idToken.isEmpty())
        co_return unexpectedAnswer(200);
    // Without a replacement the old token stays in use; an empty one would overwrite the session's
    // and break its next renewal.
    if (tokens.refreshToken.isEmpty())
        tokens.refreshToken = given;
    co_return tokens;
}

QCoro::Task<Result<Done>> AuthClient::deleteAccount(const QString& idToken)
{
    const QUrl url = withKey(m_options.accountsUrl(u"delete"_s), m_options.apiKey);
    const QByteArray body = compact({{u"idToken"_s, idToken}});
    const Result<QJsonObject> answer =
        co_await call(m_network, url, kJson, body, m_options.requestTimeoutMs);
    if (!answer)
        co_return answer.error();
    co_return Done{};
}

QString AuthClient::messageFor(const QString& code)
{
    if (code == u"EMAIL_NOT_FOUND")
        return u"Aucun utilisateur trouvé pour cet e-mail."_s;
    // Both codes share one text.
    if (code == u"INVALID_PASSWORD" || code == u"INVALID_LOGIN_CREDENTIALS")
        return u"Mauvais mot de passe fourni pour cet utilisateur."_s;
    if (code == u"WEAK_PASSWORD")
        return u"Le mot de passe fourni est trop faible."_s;
    if (code == u"EMAIL_EXISTS")
        return u"Le compte existe déjà pour cet e-mail.."_s;
    if (code == u"TOO_MANY_ATTEMPTS_TRY_LATER")
        return u"Trop de tentatives infructueuses. Réessayez dans quelques minutes ou "
               u"réinitialisez votre mot de passe."_s;
    if (code == u"INVALID_EMAIL")
        return u"Adresse e-mail invalide."_s;
    if (code == u"NETWORK")
        return networkError().message;
    if (code == u"NOT_SIGNED_IN")
        return u"Vous devez vous connecter."_s;
    // The local store could not write the account for want of room on its disk.
    if (code == u"INSUFFICIENT_STORAGE")
        return diskFullError().message;
    // Unlisted codes are shown as they are, such as "Échec avec erreur (HTTP_503)"; anything not
    // shaped like a code is left out of the text.
    if (isPlainCode(code))
        return u"Échec avec erreur ("_s + code + u')';
    return u"Échec avec erreur"_s;
}

} // namespace tq
