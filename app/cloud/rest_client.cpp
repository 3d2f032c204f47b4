/*
 * Turns each REST verb into a call of send, which checks the address, gets a token, runs the
 * exchange and hands back the status as a value. Each answer's Date header also narrows an
 * estimate of the server's clock, and newPushId builds its time digits from that estimate. The
 * clock range and the last push id are kept between calls, so ids stay in order even when the
 * estimate moves back.
 */
#include "cloud/rest_client.h"

#include "cloud/auth_session.h"
#include "cloud/http_exchange.h"
#include "cloud/tls.h"
#include "core/json_text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// In ascending ASCII order, so comparing two ids as text compares their digits as numbers.
constexpr char kPushChars[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr int kPushBase = 64;
// Eight base-64 digits hold 48 bits of milliseconds, enough for thousands of years; the twelve
// others add 72 bits.
constexpr int kPushTimeChars = 8;
constexpr int kPushRandomChars = 12;

// "Sun, 06 Nov 1994 08:49:37 GMT" (RFC 7231), in milliseconds since the epoch. Parsed by
// hand: neither this machine's language nor its time zone may change the reading.
std::optional<qint64> parseHttpDate(const QByteArray& text)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The sample date splits into "Sun,", "06", "Nov", "1994", "08:49:37" and "GMT"; the weekday
    // is not checked. A missing header gives a single empty field and so no value.
    const QList<QByteArray> fields = text.simplified().split(' ');
    if (fields.size() != 6 || fields[5] != "GMT")
        return std::nullopt;
    int month = 0;
    while (month < 12 && fields[2] != kMonths[month])
        ++month;
    bool dayOk = false;
    bool yearOk = false;
    const int day = fields[1].toInt(&dayOk);
    const int year = fields[3].toInt(&yearOk);
    const QTime time = QTime::fromString(QString::fromLatin1(fields[4]), u"HH:mm:ss"_s);
    // An unknown month name leaves month at 12, which makes this date invalid; the test below
    // turns it into no value.
    const QDate date(year, month + 1, day);
    if (month == 12 || !dayOk || !yearOk || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
}

Error invalidAddress()
{
    return {u"INVALID_ADDRESS"_s, u"Adresse de la base de données invalide."_s, 0};
}

} // namespace

QJsonValue RestReply::json() const
{
    return jsonValueOf(body);
}

RestClient::RestClient(QNetworkAccessManager& network, AuthSession& session, int timeoutMs)
    : m_network(network)
    , m_session(session)
    , m_timeoutMs(timeoutMs)
{
}

// Arguments of co_await are named values, never temporaries, which GCC 12 can destroy twice.
QCoro::Task<Result<RestReply>> RestClient::get(QUrl url, bool wantEtag)
{
    const QByteArray verb = QByteArrayLiteral("GET");
    const QByteArray noBody;
    const std::optional<QByteArray> noCondition;
    Result<RestReply> reply = co_await send(verb, url, noBody, noCondition, wantEtag);
    co_return reply;
}

QCoro::Task<Result<RestReply>> RestClient::post(QUrl url, QJsonValue body)
{
    const QByteArray verb = QByteArrayLiteral("POST");
    const QByteArray text = jsonText(body);
    const std::optional<QByteArray> noCondition;
    Result<RestReply> reply = co_await send(verb, url, text, noCondition, false);
    co_return reply;
}

QCoro::Task<Result<RestReply>> RestClient::patch(QUrl url, QJsonValue body)
{
    const QByteArray verb = QByteArrayLiteral("PATCH");
    const QByteArray text = jsonText(body);
    const std::optional<QByteArray> noCondition;
    Result<RestReply> reply = co_await send(verb, url, text, noCondition, false);
    co_return reply;
}

QCoro::Task<Result<RestReply>> RestClient::put(QUrl url, QJsonValue body,
                                               std::optional<QByteArray> ifMatch)
{
    const QByteArray verb = QByteArrayLiteral("PUT");
    const QByteArray text = jsonText(body);
    Result<RestReply> reply = co_await send(verb, url, text, ifMatch, false);
    co_return reply;
}

QCoro::Task<Result<RestReply>> RestClient::remove(QUrl url, std::optional<QByteArray> ifMatch)
{
    const QByteArray verb = QByteArrayLiteral("DELETE");
    // An empty body makes exchange take its deleteResource path, and send then sets no content
    // type.
    const QByteArray noBody;
    Result<RestReply> reply = co_await send(verb, url, noBody, ifMatch, false);
    co_return reply;
}

QCoro::Task<Result<RestReply>> RestClient::send(QByteArray verb, QUrl url, QByteArray body,
                                                std::optional<QByteArray> ifMatch, bool wantEtag)
{
    // StoreAddress answers bad input with an empty QUrl, which stops here before a token is asked
    // for.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        co_return invalidAddress();
    // Tested before the token is fetched, so an address refused here never has one added to it.
    if (!isSecureTransport(url))
        co_return insecureTransportError();
    Result<QString> token = co_await m_session.idToken();
    if (!token)
        co_return token.error();

    // A 401 may come from a token that expired on the way: renew it once and send once more.
    for (int attempt = 0;; ++attempt) {
        // Built anew on each pass because the token is part of the address; `url` itself stays
        // without one, so a second pass does not carry two "auth" values.
        QNetworkRequest request(withAuthToken(url, token.value()));
        request.setTransferTimeout(m_timeoutMs);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/json"));
        if (wantEtag)
            request.setRawHeader("X-Firebase-ETag", "true");
        if (ifMatch)
            request.setRawHeader("if-match", *ifMatch);
        // The body is passed as a copy, so a second pass still has all its bytes for a new
        // one-shot device.
        const HttpAnswer answer = co_await exchange(m_network, request, verb, body);
        if (answer.status == 0)
            co_return networkError();
        learnClock(answer.date, answer.sentAtMs, answer.receivedAtMs);
        // A second 401 is returned to the caller as an ordinary reply, which bounds the loop at
        // two requests.
        if (answer.status != 401 || attempt > 0) {
            if (answer.status == 200 && verb != "GET" && m_writeObserver)
                m_writeObserver(AcknowledgedWrite{verb, url, body, answer.body});
            co_return RestReply{answer.status, answer.body, answer.etag};
        }
        // When the renewal fails, its error is what the caller gets, in place of the 401.
        token = co_await m_session.refreshNow();
        if (!token)
            co_return token.error();
    }
}

// Keeps the range of offsets that fits the answers so far. A Date of 10000 ms, sent at 7000 and
// received at 7200, allows 2800 to 3999 and gives 3399. A next answer allowing 3000 to 4099
// narrows that to 3000 to 3999, giving 3499. A missing or unreadable date changes nothing.
void RestClient::learnClock(const QByteArray& date, qint64 sentAtMs, qint64 receivedAtMs)
{
    const std::optional<qint64> server = parseHttpDate(date);
    if (!server)
        return;
    // The header holds whole seconds and was written between sending and receiving.
    const qint64 low = *server - receivedAtMs;
    // The header drops the fraction of its second, so the server's clock may have been up to 999
    // ms further on.
    const qint64 high = *server + 999 - sentAtMs;
    // Ranges that do not overlap have no offset in common, so intersecting them would leave low
    // above high.
    if (!m_clockKnown || low > m_offsetHighMs || high < m_offsetLowMs) {
        // The first answer, or a clock was set since: start again from this one.
        m_offsetLowMs = low;
        m_offsetHighMs = high;
        m_clockKnown = true;
    } else {
        m_offsetLowMs = std::max(m_offsetLowMs, low);
        m_offsetHighMs = std::min(m_offsetHighMs, high);
    }
    m_offsetMs.store(m_offsetLowMs + (m_offsetHighMs - m_offsetLowMs) / 2);
}

// Eight digits of time followed by twelve random ones. Within one millisecond the random part is
// counted up instead of drawn again, so each id sorts after the one before it.
QString RestClient::newPushId()
{
    qint64 now = QDateTime::currentMSecsSinceEpoch() + m_offsetMs.load();
    // The offset may shrink between two ids; time never goes back, so text order stays
    // creation order.
    now = std::max(now, m_lastPushTime);
    // Also reached when the clock reads earlier than the last id, since the maximum above then
    // holds the time still. The digits count as one base-64 number from the right: an ending of 5,
    // 63 becomes 6, 0.
    if (now == m_lastPushTime) {
        int i = kPushRandomChars - 1;
        while (i >= 0 && m_pushRandom[i] == kPushBase - 1)
            m_pushRandom[i--] = 0;
        if (i >= 0) {
            ++m_pushRandom[i];
        } else {
            // All twelve overflowed: move on to the next millisecond.
            ++now;
            for (int& digit : m_pushRandom)
                digit = int(QRandomGenerator::system()->bounded(kPushBase));
        }
    } else {
        // The first id comes here too, as m_lastPushTime starts at -1. A later time already sorts
        // after the last id, so these digits may start anywhere.
        for (int& digit : m_pushRandom)
            digit = int(QRandomGenerator::system()->bounded(kPushBase));
    }
    m_lastPushTime = now;

    QString id(kPushTimeChars + kPushRandomChars, u'-');
    qint64 time = now;
    // Filled from the right, lowest digit first: a time of 130 is 2 * 64 + 2 and gives "------11".
    // The fixed width, padded with the lowest character, keeps text order equal to time order.
    for (int i = kPushTimeChars - 1; i >= 0; --i) {
        id[i] = QLatin1Char(kPushChars[time % kPushBase]);
        time /= kPushBase;
    }
    for (int i = 0; i < kPushRandomChars; ++i)
        id[kPushTimeChars + i] = QLatin1Char(kPushChars[m_pushRandom[i]]);
    return id;
}

} // namespace tq
