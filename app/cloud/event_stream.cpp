#include "cloud/event_stream.h"

#include "cloud/auth_session.h"
#include "cloud/http_exchange.h"
#include "cloud/tls.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kFirstBackoffMs = 250;

Error refused(int status)
{
    return {u"STREAM_REFUSED"_s, QString(), status};
}

// A line of an event's text from `at`: its content without its end ("\n", or "\r\n" as other
// servers write), where the next line begins, and whether its '\n' came yet.
struct EventLine {
    QByteArrayView content;
    qsizetype next = 0;
    bool ended = false;
};

EventLine lineAt(QByteArrayView text, qsizetype at)
{
    const qsizetype end = text.indexOf('\n', at);
    EventLine line;
    line.ended = end >= 0;
    const qsizetype contentEnd = line.ended ? end : text.size();
    line.content = text.sliced(at, contentEnd - at);
    if (line.content.endsWith('\r'))
        line.content.chop(1);
    line.next = contentEnd + 1;
    return line;
}

// The event's name on an "event:" line.
std::optional<QByteArray> eventNameOf(QByteArrayView line)
{
    if (!line.startsWith("event:"))
        return std::nullopt;
    return line.sliced(6).trimmed().toByteArray();
}

// What a "data:" line carries, one space after the colon left out.
std::optional<QByteArrayView> dataOf(QByteArrayView line)
{
    if (!line.startsWith("data:"))
        return std::nullopt;
    line = line.sliced(5);
    return line.startsWith(' ') ? line.sliced(1) : line;
}

} // namespace

EventStream::EventStream(QNetworkAccessManager& network, AuthSession& session, QUrl url,
                         QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_session(session)
    , m_url(std::move(url))
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &EventStream::open);
    m_turnTimer.setSingleShot(true);
    m_turnTimer.setInterval(0);
    connect(&m_turnTimer, &QTimer::timeout, this, [this] { readAvailable(false); });
}

EventStream::~EventStream()
{
    stop();
}

void EventStream::start()
{
    if (m_running)
        return;
    m_running = true;
    m_backoffMs = 0;
    open();
}

void EventStream::stop()
{
    m_running = false;
    ++m_attempt;
    m_retryTimer.stop();
    dropReply();
    m_up = false;
}

void EventStream::open()
{
    if (!m_running)
        return;
    const bool renew = std::exchange(m_renewOnRetry, false);
    QCoro::Task<void> opening = openWithToken(renew, ++m_attempt);
    Q_UNUSED(opening) // runs on by itself; it checks the attempt it belongs to
}

QCoro::Task<void> EventStream::openWithToken(bool renew, quint64 attempt)
{
    QPointer<EventStream> self(this);
    if (!isSecureTransport(m_url)) {
        Q_EMIT openFailed(insecureTransportError());
        co_return;
    }
    // Named tasks, never temporaries of a co_await, which GCC 12 can destroy twice.
    QCoro::Task<Result<QString>> asking = renew ? m_session.refreshNow() : m_session.idToken();
    Result<QString> token = co_await asking;
    if (self.isNull() || attempt != m_attempt || !m_running)
        co_return;
    if (!token) {
        Q_EMIT openFailed(token.error());
        retry(nextBackoff(), false);
        co_return;
    }
    QNetworkRequest request(withAuthToken(m_url, token.value()));
    request.setRawHeader("Accept", "text/event-stream");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kQuietLimitMs);
    forgetEvents();
    QNetworkReply* reply = m_network.get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &EventStream::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &EventStream::onFinished);
}

void EventStream::onReadyRead()
{
    if (!m_reply || sender() != m_reply)
        return;
    // Read in the next turn, with whatever else comes meanwhile: the reply may announce many
    // chunks in one turn, each read at once before.
    if (!m_turnTimer.isActive())
        m_turnTimer.start();
}

void EventStream::readAvailable(bool whole)
{
    QNetworkReply* reply = m_reply.data();
    if (!reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return; // read whole once finished
    if (!m_up) {
        ++m_openings;
        m_refusedOnce = false;
        setUp(true);
    }
    // Read straight onto the buffer: a collection's first value may be hundreds of
    // megabytes, and a copy of each piece on the way costs the window's thread. An event
    // passed on in pieces is read in small ones, whose memory the allocator hands out again
    // once they are read, instead of fresh pages for each. What came while the window's
    // thread was busy is read a step at a time too: a large event then comes in pieces as
    // usual, instead of being copied and searched whole first.
    qint64 turn = 0;
    for (;;) {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        if (!whole && turn >= kTurnBytes) {
            m_turnTimer.start();
            return;
        }
        const qsizetype had = m_buffer.size();
        // Before the pieces, up to where an event still coming is passed on in pieces.
        const qint64 step = m_inPieces ? kPieceSize : std::max(kPieceFrom - had, kPieceSize);
        const qint64 wanted = std::min<qint64>(available, step);
        m_buffer.resize(had + wanted);
        const qint64 got = reply->read(m_buffer.data() + had, wanted);
        m_buffer.resize(had + std::max<qint64>(got, 0));
        turn += std::max<qint64>(got, 0);
        takeEvents();
        if (got <= 0 || m_reply != reply)
            return;
    }
}

void EventStream::takeEvents()
{
    for (;;) {
        if (m_inPieces) {
            if (!takePieces() || !m_running || !m_reply)
                return;
            continue;
        }
        // Events end with a blank line; the server writes "\n", others may write "\r\n".
        qsizetype end = m_buffer.indexOf("\n\n", std::max<qsizetype>(0, m_scanned - 1));
        qsizetype skip = 2;
        const qsizetype crlf = m_buffer.indexOf("\r\n\r\n", std::max<qsizetype>(0, m_scanned - 3));
        if (crlf >= 0 && (end < 0 || crlf < end)) {
            end = crlf;
            skip = 4;
        }
        if (end < 0) {
            m_scanned = m_buffer.size();
            if (m_buffer.size() >= kPieceFrom && startPieces())
                continue;
            return;
        }
        m_wholeOnly = false;
        // The block is cut off the buffer without copying a large one.
        QByteArray block = std::move(m_buffer);
        m_buffer = block.mid(end + skip);
        m_scanned = 0;
        block.truncate(end);
        QByteArray name;
        QByteArray data;
        qsizetype at = 0;
        while (at <= block.size()) {
            const EventLine line = lineAt(block, at);
            if (std::optional<QByteArray> event = eventNameOf(line.content)) {
                name = std::move(*event);
            } else if (const std::optional<QByteArrayView> value = dataOf(line.content)) {
                const qsizetype from = value->data() - block.constData();
                if (!data.isEmpty())
                    data.append('\n');
                if (data.isEmpty() && from + value->size() == block.size()) {
                    // The usual last line, often the whole collection: moved, not copied.
                    block.remove(0, from);
                    data = std::move(block);
                    break;
                }
                data.append(*value);
            }
            at = line.next;
        }
        handle(name, std::move(data));
        if (!m_running || !m_reply)
            return;
    }
}

bool EventStream::startPieces()
{
    if (m_wholeOnly)
        return false;
    // The lines before the data: its name, and perhaps an id. Nothing yet ends the event.
    QByteArray name;
    qsizetype at = 0;
    std::optional<QByteArrayView> value;
    for (;;) {
        const EventLine line = lineAt(m_buffer, at);
        value = dataOf(line.content);
        if (value)
            break;
        if (std::optional<QByteArray> event = eventNameOf(line.content))
            name = std::move(*event);
        at = line.next;
        if (!line.ended || at >= 4096) {
            m_wholeOnly = true; // no data line near the start: read whole
            return false;
        }
    }
    const qsizetype from = value->data() - m_buffer.constData();
    // Only the usual form comes in pieces: one data line, of a "put" or a "patch".
    if ((name != "put" && name != "patch") || m_buffer.indexOf('\n', from) >= 0) {
        m_wholeOnly = true;
        return false;
    }
    m_buffer.remove(0, from);
    m_scanned = 0;
    m_inPieces = true;
    m_pieceLine = true;
    Q_EMIT eventStarted(name);
    return m_running && m_reply;
}

bool EventStream::takePieces()
{
    if (m_pieceLine) {
        const qsizetype lineEnd = m_buffer.indexOf('\n');
        if (lineEnd < 0) {
            // A '\r' may begin the line's end: kept until the next bytes tell.
            const bool holdBack = m_buffer.endsWith('\r');
            QByteArray piece = std::move(m_buffer);
            m_buffer = QByteArray();
            if (holdBack) {
                piece.chop(1);
                m_buffer = QByteArrayLiteral("\r");
            }
            if (!piece.isEmpty())
                Q_EMIT eventPiece(piece);
            return false;
        }
        const qsizetype contentEnd =
            lineEnd > 0 && m_buffer.at(lineEnd - 1) == '\r' ? lineEnd - 1 : lineEnd;
        if (contentEnd > 0)
            Q_EMIT eventPiece(m_buffer.left(contentEnd));
        m_buffer.remove(0, lineEnd + 1);
        m_pieceLine = false;
        if (!m_running || !m_reply)
            return false;
    }
    // The rest of the event, up to the blank line that ends it: usually nothing, perhaps
    // more lines of data.
    QList<QByteArray> more;
    qsizetype at = 0;
    for (;;) {
        const EventLine line = lineAt(m_buffer, at);
        if (!line.ended)
            return false; // read again once more has come
        at = line.next;
        if (line.content.isEmpty())
            break;
        if (const std::optional<QByteArrayView> value = dataOf(line.content))
            more.append('\n' + value->toByteArray());
    }
    m_buffer.remove(0, at);
    m_scanned = 0;
    for (const QByteArray& piece : std::as_const(more))
        Q_EMIT eventPiece(piece);
    m_inPieces = false;
    m_backoffMs = 0;
    Q_EMIT eventFinished();
    return true;
}

void EventStream::handle(const QByteArray& name, QByteArray data)
{
    if (name == "put" || name == "patch") {
        m_backoffMs = 0;
        Q_EMIT eventArrived(StreamEvent{name, std::move(data)});
    } else if (name == "auth_revoked") {
        retry(0, true);
    } else if (name == "cancel") {
        // The rules no longer let this reader in: it tries again, as its access may come
        // back, but not at once. Told as an opening refused, under a code of its own.
        retry(m_retryLimitMs, false);
        Q_EMIT openFailed(Error{u"STREAM_CANCELLED"_s, QString(), 401});
    }
    // "keep-alive" only proves the connection alive.
}

void EventStream::onFinished()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    // What came last, left for a later turn, is passed on before the end is.
    if (reply->bytesAvailable() > 0) {
        readAvailable(true);
        if (reply != m_reply)
            return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 401 && !m_refusedOnce) {
        // The token may have expired on the way: renewed once, at once.
        m_refusedOnce = true;
        retry(0, true);
        return;
    }
    if (status != 200 && status != 0) {
        Q_EMIT openFailed(refused(status));
        if (m_running)
            retry(status == 401 ? m_retryLimitMs : nextBackoff(), false);
        return;
    }
    if (!m_up)
        Q_EMIT openFailed(networkError());
    if (!m_running)
        return;
    // The server closed an open stream, or the network broke it.
    retry(m_up ? kFirstBackoffMs : nextBackoff(), false);
}

void EventStream::retry(int delayMs, bool renewToken)
{
    dropReply();
    setUp(false);
    if (!m_running)
        return;
    m_renewOnRetry = m_renewOnRetry || renewToken;
    m_retryTimer.start(delayMs);
}

void EventStream::dropReply()
{
    m_turnTimer.stop();
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    forgetEvents();
}

void EventStream::forgetEvents()
{
    m_buffer.clear();
    m_scanned = 0;
    m_inPieces = false;
    m_pieceLine = false;
    m_wholeOnly = false;
}

void EventStream::setUp(bool up)
{
    if (m_up == up)
        return;
    m_up = up;
    Q_EMIT upChanged(up);
}

int EventStream::nextBackoff()
{
    m_backoffMs = std::min(m_backoffMs == 0 ? kFirstBackoffMs : m_backoffMs * 2, m_retryLimitMs);
    return m_backoffMs;
}

} // namespace tq
