#include "repository/live_collection.h"

#include "cloud/http_exchange.h"
#include "core/json_text.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace tq {

namespace livetree {

bool keyBefore(const QString& a, const QString& b)
{
    const std::optional<qint64> x = collectionread::integerKey(a);
    const std::optional<qint64> y = collectionread::integerKey(b);
    if (x.has_value() != y.has_value())
        return x.has_value();
    if (x)
        return *x < *y;
    return a < b;
}

QJsonValue resolveServerValues(const QJsonValue& value, const QJsonValue& old, qint64 nowMs)
{
    if (!value.isObject())
        return value;
    const QJsonObject object = value.toObject();
    if (object.size() == 1 && object.contains(u".sv"_s)) {
        const QJsonValue sv = object.value(u".sv"_s);
        if (sv == QJsonValue(u"timestamp"_s))
            return double(nowMs);
        if (sv.isObject() && sv.toObject().contains(u"increment"_s)) {
            const double by = sv.toObject().value(u"increment"_s).toDouble();
            return (old.isDouble() ? old.toDouble() : 0.0) + by;
        }
        return value;
    }
    const QJsonObject before = old.toObject();
    QJsonObject resolved = object;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject())
            resolved.insert(it.key(),
                            resolveServerValues(it.value(), before.value(it.key()), nowMs));
    }
    return resolved;
}

QJsonValue withValueAt(const QJsonValue& root, QStringList path, const QJsonValue& value)
{
    if (path.isEmpty())
        return value;
    const QString head = path.takeFirst();
    QJsonObject object = root.toObject();
    const QJsonValue child = withValueAt(object.value(head), path, value);
    if (child.isNull() || child.isUndefined())
        object.remove(head);
    else
        object.insert(head, child);
    if (object.isEmpty())
        return QJsonValue(QJsonValue::Null);
    return object;
}

QStringList segmentsOf(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace livetree

namespace {

// What a stream the rules refuse shows in place of its records.
Error accessRefused()
{
    return {u"PERMISSION_DENIED"_s, u"Accès non autorisé!"_s, 401};
}

// Where the "path" and "data" of an event's text lie.
struct EventParts {
    QString path;
    qsizetype dataBegin = 0;
    qsizetype dataEnd = 0;
};

std::optional<EventParts> eventParts(const QByteArray& text)
{
    // The store writes {"path":"...","data":...}: found without a scan of the data, which
    // may be a whole collection.
    static const QByteArray head = QByteArrayLiteral("{\"path\":\"");
    static const QByteArray middle = QByteArrayLiteral("\",\"data\":");
    if (text.startsWith(head)) {
        const qsizetype quote = text.indexOf('"', head.size());
        qsizetype end = text.size();
        while (end > 0 && (text.at(end - 1) == ' ' || text.at(end - 1) == '\n'))
            --end;
        if (quote > 0 &&
            !QByteArrayView(text).sliced(head.size(), quote - head.size()).contains('\\') &&
            QByteArrayView(text).sliced(quote).startsWith(middle) && end > 0 &&
            text.at(end - 1) == '}') {
            EventParts parts;
            parts.path = QString::fromUtf8(text.mid(head.size(), quote - head.size()));
            parts.dataBegin = quote + middle.size();
            parts.dataEnd = end - 1;
            return parts;
        }
    }
    const std::optional<QList<collectionread::MemberSpan>> members =
        collectionread::objectMembers(text, 0, text.size());
    if (!members)
        return std::nullopt;
    EventParts parts;
    bool hasData = false;
    for (const collectionread::MemberSpan& span : *members) {
        const QString key = collectionread::memberKey(text, span);
        if (key == u"path"_s) {
            parts.path = jsonValueOf(QByteArrayView(text).sliced(span.valueBegin,
                                                                 span.valueEnd - span.valueBegin))
                             .toString();
        } else if (key == u"data"_s) {
            parts.dataBegin = span.valueBegin;
            parts.dataEnd = span.valueEnd;
            hasData = true;
        }
    }
    if (!hasData)
        return std::nullopt;
    return parts;
}

} // namespace

struct PiecedObject::State {
    // The most of a piece read before the members read whole are looked at.
    static constexpr qsizetype kCutStep = 16 * 1024;

    QMutex mutex;
    QList<QByteArray> pieces; // not cut yet
    bool running = false;     // a task cuts them
    bool finished = false;    // no more pieces come
    QPromise<bool> done;
    // Only the task that cuts touches these.
    collectionread::MemberCutter cutter;
    Sink sink;
    std::shared_ptr<std::atomic_bool> cancel;

    // Cuts the pieces in hand, then those that came meanwhile; reports once the last is cut.
    static void cut(const std::shared_ptr<State>& state)
    {
        for (;;) {
            QList<QByteArray> pieces;
            {
                QMutexLocker lock(&state->mutex);
                if (state->pieces.isEmpty()) {
                    if (!state->finished) {
                        state->running = false;
                        return;
                    }
                    lock.unlock();
                    state->report();
                    return;
                }
                pieces = std::exchange(state->pieces, {});
            }
            for (const QByteArray& piece : std::as_const(pieces)) {
                // A large piece (what came while the window's thread was busy) is read a
                // step at a time, so that its records make runs of the usual size, decoded
                // side by side, not one long run that the whole value then waits for.
                for (qsizetype at = 0; at < piece.size(); at += kCutStep) {
                    if (state->cancel->load() || state->cutter.failed())
                        break;
                    state->cutter.feed(
                        QByteArrayView(piece).sliced(at, std::min(kCutStep, piece.size() - at)));
                    if (state->cutter.pendingMembers() >= kRunMembers)
                        state->sink(state->cutter.take());
                }
            }
        }
    }

    void report()
    {
        const bool whole = !cancel->load() && cutter.complete();
        if (whole && cutter.pendingMembers() > 0)
            sink(cutter.take());
        done.addResult(whole);
        done.finish();
    }

    // Called with the mutex held: a task cuts what waits, unless one already does.
    void wake(const std::shared_ptr<State>& self)
    {
        if (running)
            return;
        running = true;
        // Ahead of the decodings waiting in the pool: they are fed by it.
        QThreadPool::globalInstance()->start([self] { cut(self); }, 1);
    }
};

PiecedObject::PiecedObject(QByteArray tail, Sink sink, std::shared_ptr<std::atomic_bool> cancel)
    : m_state(std::make_shared<State>())
{
    m_state->cutter = collectionread::MemberCutter(std::move(tail));
    m_state->sink = std::move(sink);
    m_state->cancel = std::move(cancel);
    m_state->done.start();
}

void PiecedObject::feed(QByteArray piece)
{
    QMutexLocker lock(&m_state->mutex);
    if (m_state->finished)
        return;
    m_state->pieces.append(std::move(piece));
    m_state->wake(m_state);
}

QFuture<bool> PiecedObject::finish()
{
    QFuture<bool> future = m_state->done.future();
    QMutexLocker lock(&m_state->mutex);
    if (!m_state->finished) {
        m_state->finished = true;
        m_state->wake(m_state);
    }
    return future;
}

LiveChannel::LiveChannel(QNetworkAccessManager& network, AuthSession& session, QUrl url,
                         QString what, LiveTree& tree, StatusSink status, SettledSink settled,
                         QObject* parent)
    : QObject(parent)
    , m_stream(network, session, std::move(url))
    , m_what(std::move(what))
    , m_tree(tree)
    , m_status(std::move(status))
    , m_settled(std::move(settled))
{
    m_downTimer.setSingleShot(true);
    m_downTimer.setInterval(kDownLimitMs);
    connect(&m_downTimer, &QTimer::timeout, this, [this] {
        m_status(LiveSourceBase::Status::Failed,
                 failureOf(m_lastError.code.isEmpty() ? networkError() : m_lastError));
    });
    connect(&m_stream, &EventStream::eventArrived, this, [this](const StreamEvent& event) {
        if (event.data.size() <= kLargeEvent) {
            enqueue(Item{event, {}, {}});
            return;
        }
        // Large, yet come in one read: read as the events that come in pieces are.
        beginIncoming(event.name);
        onPiece(event.data);
        endIncoming();
    });
    connect(&m_stream, &EventStream::eventStarted, this, &LiveChannel::beginIncoming);
    connect(&m_stream, &EventStream::eventPiece, this, &LiveChannel::onPiece);
    connect(&m_stream, &EventStream::eventFinished, this, &LiveChannel::endIncoming);
    connect(&m_stream, &EventStream::openFailed, this, &LiveChannel::onOpenFailed);
    connect(&m_stream, &EventStream::upChanged, this, &LiveChannel::onUpChanged);
}

LiveChannel::~LiveChannel()
{
    if (m_replacing)
        m_replacing->store(true);
    dropIncoming();
}

void LiveChannel::beginIncoming(const QByteArray& name)
{
    m_incoming = std::make_shared<Incoming>();
    m_incoming->name = name;
}

void LiveChannel::onPiece(const QByteArray& piece)
{
    if (!m_incoming)
        return;
    Incoming& incoming = *m_incoming;
    if (incoming.whole) {
        incoming.whole->feed(piece);
        return;
    }
    incoming.text.append(piece);
    if (incoming.known)
        return;
    // The store writes {"path":"/","data":{...}}: the collection's whole value, read as it
    // comes. Anything else is read whole once it is in, as before.
    static const QByteArray wholeValue = QByteArrayLiteral("{\"path\":\"/\",\"data\":");
    const QByteArray& text = incoming.text;
    qsizetype at = wholeValue.size();
    while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\n' || text.at(at) == '\r'))
        ++at;
    if (at >= text.size() && text.size() < 4096)
        return; // not enough yet to tell
    incoming.known = true;
    if (incoming.name == "put" && text.startsWith(wholeValue) && text.at(at) == '{') {
        incoming.whole = m_tree.readWhole(incoming.cancel);
        incoming.whole->feed(text.mid(wholeValue.size()));
        incoming.text.clear();
    }
}

void LiveChannel::endIncoming()
{
    if (m_incoming)
        enqueue(Item{{}, {}, std::exchange(m_incoming, nullptr)});
}

void LiveChannel::dropIncoming()
{
    if (m_incoming) {
        m_incoming->cancel->store(true);
        m_incoming.reset();
    }
}

void LiveChannel::start()
{
    if (!m_closed)
        m_stream.start();
}

void LiveChannel::close()
{
    m_closed = true;
    if (m_replacing)
        m_replacing->store(true);
    m_stream.stop();
    m_downTimer.stop();
    dropIncoming();
    for (const Item& item : std::as_const(m_queue)) {
        if (item.incoming)
            item.incoming->cancel->store(true);
    }
    m_queue.clear();
    m_hasValue = false;
}

void LiveChannel::applyLocal(QList<LivePut> puts)
{
    if (m_closed || puts.isEmpty())
        return;
    enqueue(Item{{}, std::move(puts), {}});
}

void LiveChannel::enqueue(Item item)
{
    if (m_closed)
        return;
    m_queue.append(std::move(item));
    if (m_draining)
        return;
    QCoro::Task<void> draining = drain();
    Q_UNUSED(draining) // runs on by itself; it checks that the channel still exists
}

QCoro::Task<void> LiveChannel::drain()
{
    QPointer<LiveChannel> self(this);
    m_draining = true;
    m_settled(false);
    while (!m_queue.isEmpty()) {
        Item item = m_queue.takeFirst();
        QCoro::Task<void> step = process(std::move(item));
        co_await step;
        if (self.isNull())
            co_return;
        if (m_closed) {
            m_draining = false;
            co_return;
        }
        m_tree.flush();
    }
    m_draining = false;
    m_settled(m_hasValue);
}

QCoro::Task<void> LiveChannel::process(Item item)
{
    if (!item.incoming && item.event.name.isEmpty()) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const LivePut& put : std::as_const(item.puts))
            m_tree.put(put.path, put.value, now);
        co_return;
    }
    QPointer<LiveChannel> self(this);
    if (item.incoming) {
        Incoming& incoming = *item.incoming;
        if (incoming.whole) {
            // Its records have been decoded while it came; stopped as below.
            m_replacing = incoming.cancel;
            QCoro::Task<Result<Done>> finishing = incoming.whole->finish();
            const Result<Done> replaced = co_await finishing;
            if (self.isNull() || m_closed || incoming.cancel->load())
                co_return;
            m_replacing.reset();
            if (replaced)
                holdWholeValue();
            else
                m_status(LiveSourceBase::Status::Failed, collectionread::invalidAnswer(m_what));
            co_return;
        }
        item.event = StreamEvent{incoming.name, std::move(incoming.text)};
    }
    const QByteArray& name = item.event.name;
    QByteArray text = std::move(item.event.data);
    if (text.size() <= kLargeEvent) {
        const QJsonObject event = QJsonDocument::fromJson(text).object();
        applyEvent(name, livetree::segmentsOf(event.value(u"path"_s).toString()),
                   event.value(u"data"_s));
        co_return;
    }
    // Large, and no collection's whole object: a patch, a value at a path, an array.
    QFuture<std::optional<EventParts>> finding =
        QtConcurrent::run([text] { return eventParts(text); });
    const std::optional<EventParts> parts = co_await finding;
    if (self.isNull() || m_closed || !parts)
        co_return;
    const QStringList path = livetree::segmentsOf(parts->path);
    const qsizetype begin = parts->dataBegin;
    const qsizetype length = parts->dataEnd - parts->dataBegin;
    QFuture<QJsonValue> reading = QtConcurrent::run(
        [text, begin, length] { return jsonValueOf(QByteArrayView(text).sliced(begin, length)); });
    const QJsonValue data = co_await reading;
    if (self.isNull() || m_closed)
        co_return;
    applyEvent(name, path, data);
}

void LiveChannel::applyEvent(const QByteArray& name, const QStringList& path,
                             const QJsonValue& data)
{
    if (name == "patch") {
        const QJsonObject children = data.toObject();
        for (auto it = children.begin(); it != children.end(); ++it)
            m_tree.put(path + livetree::segmentsOf(it.key()), it.value(), 0);
        return;
    }
    m_tree.put(path, data, 0);
    if (path.isEmpty())
        holdWholeValue();
}

void LiveChannel::holdWholeValue()
{
    m_hasValue = true;
    m_downTimer.stop();
    // Told before the source counts as ready, so that a reader waiting for it hears of the
    // new value once, not once as it becomes ready and again with the change.
    m_tree.flush();
    m_status(LiveSourceBase::Status::Ready, {});
}

void LiveChannel::onOpenFailed(const Error& error)
{
    if (error.code == u"STREAM_CANCELLED"_s) {
        // The store cancelled the stream: the records the role may no longer read are not
        // shown a moment longer, and the refusal stands until a stream is answered again.
        m_lastError = accessRefused();
        m_status(LiveSourceBase::Status::Failed, m_lastError);
        return;
    }
    if (m_lastError.code == accessRefused().code && error.status == 401)
        return; // refused again at the opening, as the cancel said
    m_lastError = error;
    // Without a value yet, the failure shows at once, as a failed read would; with one, the
    // records stay until the stream has been down for too long.
    if (!m_hasValue)
        m_status(LiveSourceBase::Status::Failed, failureOf(error));
}

void LiveChannel::onUpChanged(bool up)
{
    if (up) {
        m_lastError = {};
        return;
    }
    if (m_replacing)
        m_replacing->store(true);
    dropIncoming();
    if (m_hasValue && !m_downTimer.isActive())
        m_downTimer.start();
}

Error LiveChannel::failureOf(const Error& error) const
{
    if (error.code == u"STREAM_REFUSED"_s)
        return collectionread::readFailed(m_what, error.status);
    return error;
}

} // namespace tq
