/*
 * Carries one HTTP request from sending to a filled HttpAnswer, as a coroutine that suspends until
 * the reply has finished. A status other than 0 is set only once the answer came whole, so callers
 * can test that one field before they use the body or headers. Bodies travel through a device that
 * gives its bytes once and then belongs to the reply.
 */
#include "cloud/http_exchange.h"

#include <QDateTime>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoroNetworkReply>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// A request body that cannot be rewound: when the connection closes before the answer, the
// network layer fails the request instead of sending the write a second time.
class OneShotBody final : public QIODevice {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OneShotBody)

public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        // The base class counts bytes it has buffered but not yet handed out; m_pos has already
        // moved past them, so both parts are needed.
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::atEnd(); }

protected:
    qint64 readData(char* out, qint64 maxSize) override
    {
        // At the end of the data the result is -1, which closes the upload; 0 is left for a read
        // of no bytes while some remain.
        const qint64 n = std::min(maxSize, qint64(m_data.size()) - m_pos);
        if (n <= 0)
            return m_pos >= m_data.size() ? -1 : 0;
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Errors that mean the answer did not arrive whole, even if its status line did.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    // Codes 1 to 199 are connection and proxy errors. A 404 arrives as 203 and a 400 as 302, both
    // whole answers whose status must be kept, so the three failures above 200 are named one by
    // one.
    return (code > 0 && code < 200) || error == QNetworkReply::ContentReSendError ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

} // namespace

QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager& network, QNetworkRequest request,
                                 QByteArray verb, QByteArray body)
{
    // A redirect would carry the request, and its token or password, elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    HttpAnswer answer;
    answer.sentAtMs = QDateTime::currentMSecsSinceEpoch();
    QNetworkReply* reply = nullptr;
    if (verb == "GET") {
        reply = network.get(request);
    } else if (verb == "DELETE" && body.isEmpty()) {
        reply = network.deleteResource(request);
    } else {
        // A sequential device has no size to ask for, so unbuffered upload needs the length stated
        // here, before the body is moved into the device.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new OneShotBody(std::move(body));
        reply = network.sendCustomRequest(request, verb, device);
        // The reply exists only after the send. As its child, the device lives as long as the
        // upload may read it and is deleted with it.
        device->setParent(reply);
    }
    co_await reply;
    answer.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !isTransportFailure(reply->error())) {
        answer.status = status.toInt();
        answer.body = reply->readAll();
        answer.etag = reply->rawHeader("ETag");
        answer.date = reply->rawHeader("Date");
    }
    // Deferred, because the coroutine may have been resumed from within the reply's own finished
    // signal.
    reply->deleteLater();
    co_return answer;
}

QUrl withAuthToken(QUrl url, const QString& token)
{
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += u'&';
    // The token is encoded here and taken strictly below, so it is not encoded twice: query "a=1"
    // with token "x+y" gives "a=1&auth=x%2By".
    query += u"auth="_s + QString::fromLatin1(QUrl::toPercentEncoding(token));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

Error networkError()
{
    return {u"NETWORK"_s, u"Veuillez vérifiez votre connexion internet..."_s, 0};
}

} // namespace tq

#include "http_exchange.moc"
