#pragma once

#include "cloud/store_errors.h"
#include "core/json_text.h"
#include "core/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;
class QNetworkReply;

namespace tq {

class AuthSession;

// An answer of the database: its status, body and, when asked for, its ETag.
struct RestReply {
    int status = 0;
    QByteArray body;
    QByteArray etag;

    bool isOk() const { return status == 200; }
    // The body decoded; undefined when it is not JSON.
    QJsonValue json() const;
};

// A write the store acknowledged (answered 200): its verb, its address (without the token),
// the body sent and the answer's.
struct AcknowledgedWrite {
    QByteArray verb;
    QUrl url;
    QByteArray sent;
    QByteArray answer;
};

// The realtime database's REST verbs. Every request carries the session's ID token; on a 401 the
// token is renewed once and the request sent once more. A request without an answer within the
// timeout ends in an error. A reply with a status other than 200 is a value, not an error: each
// reader decides what that status means. Errors are for requests that got no answer.
class RestClient final {
public:
    RestClient(QNetworkAccessManager& network, AuthSession& session, int timeoutMs = 30000);

    QCoro::Task<Result<RestReply>> get(QUrl url, bool wantEtag = false);
    QCoro::Task<Result<RestReply>> post(QUrl url, QJsonValue body);
    QCoro::Task<Result<RestReply>> patch(QUrl url, QJsonValue body);
    QCoro::Task<Result<RestReply>> put(QUrl url, QJsonValue body,
                                       std::optional<QByteArray> ifMatch = {});
    QCoro::Task<Result<RestReply>> remove(QUrl url, std::optional<QByteArray> ifMatch = {});

    QNetworkAccessManager& network() const { return m_network; }
    AuthSession& session() const { return m_session; }

    // Told of every acknowledged write before its caller resumes, so that a copy kept of the
    // data can hold the write at once. One observer; none to stop.
    void setWriteObserver(std::function<void(const AcknowledgedWrite&)> observer)
    {
        m_writeObserver = std::move(observer);
    }

    // The store's clock minus this machine's, learnt from the Date header of answers.
    qint64 serverClockOffsetMs() const { return m_offsetMs.load(); }
    // A push id on the store's clock, for records keyed by the client.
    QString newPushId();

private:
    QCoro::Task<Result<RestReply>> send(QByteArray verb, QUrl url, QByteArray body,
                                        std::optional<QByteArray> ifMatch, bool wantEtag);
    void learnClock(const QByteArray& date, qint64 sentAtMs, qint64 receivedAtMs);

    QNetworkAccessManager& m_network;
    std::function<void(const AcknowledgedWrite&)> m_writeObserver;
    AuthSession& m_session;
    int m_timeoutMs;
    std::atomic<qint64> m_offsetMs{0};
    // The offsets that every Date header seen so far allows; the estimate is their middle.
    bool m_clockKnown = false;
    qint64 m_offsetLowMs = 0;
    qint64 m_offsetHighMs = 0;
    qint64 m_lastPushTime = -1;
    int m_pushRandom[12] = {};
};

} // namespace tq
