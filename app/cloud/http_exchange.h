#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QUrl>

class QNetworkAccessManager;

namespace tq {

// What came back for one HTTP request. Used by the cloud clients only.
struct HttpAnswer {
    int status = 0; // 0: no complete answer (no connection, timeout, lost, TLS refused)
    QByteArray body;
    QByteArray etag;
    QByteArray date;
    qint64 sentAtMs = 0; // this machine's clock, for learning the server's
    qint64 receivedAtMs = 0;
};

// Sends one request and waits for its answer. A body goes out exactly once: the network layer
// would otherwise send a write again by itself when a connection closes before the answer,
// and a POST would then add its record twice.
QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager& network, QNetworkRequest request,
                                 QByteArray verb, QByteArray body);

// `url` with the ID token as its "auth" query value.
QUrl withAuthToken(QUrl url, const QString& token);

// The error of a request that got no answer.
Error networkError();

} // namespace tq
