#pragma once

#include "cloud/event_stream.h"
#include "core/live_source.h"
#include "core/result.h"
#include "repository/collection_read.h"
#include "repository/freed_memory.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QPointer>
#include <QHash>
#include <QStringList>
#include <QTimer>

#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace tq {

class AuthSession;

namespace livetree {

// The store's order of keys: 32-bit integer keys first, numerically, then the others as texts.
bool keyBefore(const QString& a, const QString& b);

// `value` as written over `old`, with its server values worked out as the store does:
// {".sv": "timestamp"} is the time now, {".sv": {"increment": n}} adds n to the old number
// (0 when there is none).
QJsonValue resolveServerValues(const QJsonValue& value, const QJsonValue& old, qint64 nowMs);

// `root` with `value` at `path` (null removes it, and the parents it leaves empty).
QJsonValue withValueAt(const QJsonValue& root, QStringList path, const QJsonValue& value);

// The segments of a database path ("/a/b"), without the empty ones.
QStringList segmentsOf(const QString& path);

} // namespace livetree

// A value put at a path under a collection.
struct LivePut {
    QStringList path;
    QJsonValue value;
};

// What a channel applies to: the collection's records in memory.
class LiveTree {
public:
    virtual ~LiveTree() = default;
    // The value at `path` under the collection is now `value` (null: gone). An empty path
    // replaces the whole collection. `nowMs` works out the server values of the program's own
    // writes; 0 for the stream's values, which the store has worked out already.
    virtual void put(const QStringList& path, const QJsonValue& value, qint64 nowMs) = 0;
    // Tells the readers, once, of what the puts since the last flush changed.
    virtual void flush() = 0;
    // A whole value read while it comes: its records are decoded off the user-interface
    // thread as their text arrives.
    class WholeRead {
    public:
        virtual ~WholeRead() = default;
        // The next piece of the object's text (from its opening brace; the event's closing
        // brace after it).
        virtual void feed(QByteArray piece) = 0;
        // Every piece is in: once the records are decoded, they replace the collection; false
        // when the text was no object. Stops early once `cancel` is set.
        virtual QCoro::Task<Result<Done>> finish() = 0;
    };
    virtual std::shared_ptr<WholeRead> readWhole(std::shared_ptr<std::atomic_bool> cancel) = 0;
};

// The text of an object, given piece by piece, cut into runs of whole members on the thread
// pool, one piece after the other; each run is handed to `sink` (on the pool, in the text's
// order) as soon as it is cut.
class PiecedObject final {
public:
    using Sink = std::function<void(collectionread::MemberCutter::Run)>;
    // About this many members make a run.
    static constexpr qsizetype kRunMembers = 250;

    PiecedObject(QByteArray tail, Sink sink, std::shared_ptr<std::atomic_bool> cancel);
    void feed(QByteArray piece);
    // No more pieces: true once every run is handed on, when the text was an object read
    // whole, followed by the tail.
    QFuture<bool> finish();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// The stream of one collection and the order in which its events and the program's own
// acknowledged writes reach the tree. It keeps the source's status: Ready once a whole value
// is in, Failed when the first opening fails or when the stream stays down for its down limit,
// kDownLimitMs unless set otherwise (the records stay in memory meanwhile), Ready again once a
// new stream's value is in.
class LiveChannel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveChannel)

public:
    static constexpr int kDownLimitMs = 10000;
    // Events larger than this are read off the user-interface thread.
    static constexpr qsizetype kLargeEvent = 256 * 1024;

    using StatusSink = std::function<void(LiveSourceBase::Status, Error)>;
    using SettledSink = std::function<void(bool)>;

    LiveChannel(QNetworkAccessManager& network, AuthSession& session, QUrl url, QString what,
                LiveTree& tree, StatusSink status, SettledSink settled, QObject* parent = nullptr);
    ~LiveChannel() override;

    void start();
    // For good: the stream is closed, what waits is dropped, a decoding under way stops.
    void close();
    bool isClosed() const { return m_closed; }
    // How long the stream may stay down before the source fails; from the next fall on.
    void setDownLimit(int ms) { m_downTimer.setInterval(ms); }
    // The longest wait before the stream is opened again (EventStream::setRetryLimit).
    void setRetryLimit(int ms) { m_stream.setRetryLimit(ms); }

    // A write the store acknowledged, as the values it put under the collection; applied
    // after what the stream delivered before it, and told to the readers once.
    void applyLocal(QList<LivePut> puts);

    const EventStream& stream() const { return m_stream; }

private:
    // A large event coming in pieces.
    struct Incoming {
        QByteArray name;
        bool known = false; // whether it is the collection's whole value is known
        QByteArray text;    // an event read whole, as a small one
        std::shared_ptr<LiveTree::WholeRead>
            whole; // the collection's whole value, read as it comes
        std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    };
    struct Item {
        StreamEvent event;                  // none for a local write
        QList<LivePut> puts;                // a local write's
        std::shared_ptr<Incoming> incoming; // an event that came in pieces
    };
    void beginIncoming(const QByteArray& name);
    void onPiece(const QByteArray& piece);
    void endIncoming();
    void dropIncoming();
    void enqueue(Item item);
    QCoro::Task<void> drain();
    QCoro::Task<void> process(Item item);
    void applyEvent(const QByteArray& name, const QStringList& path, const QJsonValue& data);
    // A whole value is in: the source is ready, and no longer counts as down.
    void holdWholeValue();
    void onOpenFailed(const Error& error);
    void onUpChanged(bool up);
    Error failureOf(const Error& error) const;

    EventStream m_stream;
    QString m_what;
    LiveTree& m_tree;
    StatusSink m_status;
    SettledSink m_settled;
    QList<Item> m_queue;
    bool m_draining = false;
    bool m_closed = false;
    bool m_hasValue = false;
    Error m_lastError;
    QTimer m_downTimer;
    // Set to stop the whole value being decoded.
    std::shared_ptr<std::atomic_bool> m_replacing;
    std::shared_ptr<Incoming> m_incoming; // the event coming in pieces
};

// A followed collection as the registry sees it: where it lies, and how to hand it a write.
class LiveLocation {
public:
    virtual ~LiveLocation() = default;
    // The collection's path from the database's root ({node, "Products"}).
    virtual const QStringList& location() const = 0;
    virtual void applyLocal(QList<LivePut> puts) = 0;
    void applyLocal(QStringList path, QJsonValue value)
    {
        applyLocal(QList<LivePut>{LivePut{std::move(path), std::move(value)}});
    }
    virtual void close() = 0;
    virtual bool streamUp() const = 0;
};

namespace livetree {

template <typename R> const QString& keyOf(const R& record)
{
    if constexpr (requires { record.storeKey; })
        return record.storeKey;
    else {
        static const QString none;
        return record.roleKey ? *record.roleKey : none;
    }
}

template <typename R> void setKey(R& record, const QString& key)
{
    if constexpr (requires { record.storeKey; })
        record.storeKey = key;
    else
        record.roleKey = key;
}

// Where `key` is, or would go, in `records`, kept in the store's order of keys; `*found` tells
// whether it is there.
template <typename R> qsizetype indexOfKey(const QList<R>& records, const QString& key, bool* found)
{
    const auto it = std::lower_bound(
        records.cbegin(), records.cend(), key,
        [](const R& record, const QString& k) { return keyBefore(keyOf(record), k); });
    *found = it != records.cend() && keyOf(*it) == key;
    return it - records.cbegin();
}

// The records of a whole collection as decoded, with those too damaged to read as they are
// stored, so that a later change of one of their fields completes them.
template <typename R> struct Decoded {
    RecordList<R> list;
    QHash<QString, QJsonValue> damaged;
};

} // namespace livetree

// The records of one collection, kept current through the store's stream: the first value is
// the stream's first "put", then each event changes only the records it names, decoded one by
// one. `keep` leaves records out (a record naming another shop).
template <typename R>
class LiveCollection final : public LiveSource<RecordList<R>>,
                             public LiveLocation,
                             private LiveTree {
public:
    using Keep = std::function<bool(const R&)>;

    // The collection holds `network` as long as it lives.
    LiveCollection(std::shared_ptr<QNetworkAccessManager> network, AuthSession& session, QUrl url,
                   QStringList location, QString what, Keep keep = {})
        : m_network(std::move(network))
        , m_location(std::move(location))
        , m_keep(std::move(keep))
        , m_channel(
              *m_network, session, std::move(url), std::move(what), *this,
              [this](LiveSourceBase::Status status, Error error) {
                  this->setStatus(status, std::move(error));
              },
              [this](bool settled) { this->setSettled(settled); })
    {
    }

    void start() { m_channel.start(); }
    void setDownLimit(int ms) { m_channel.setDownLimit(ms); }
    void setRetryLimit(int ms) { m_channel.setRetryLimit(ms); }
    // Never opened: `error` is all it gives.
    void fail(Error error) { this->setStatus(LiveSourceBase::Status::Failed, std::move(error)); }
    bool streamUp() const override { return m_channel.stream().isUp(); }
    const LiveChannel& channel() const { return m_channel; }

    const RecordList<R>* value() const override { return m_hasValue ? &m_list : nullptr; }
    const QStringList& location() const override { return m_location; }
    using LiveLocation::applyLocal;
    void applyLocal(QList<LivePut> puts) override { m_channel.applyLocal(std::move(puts)); }
    void close() override
    {
        m_channel.close();
        m_list = {};
        m_damaged.clear();
        m_hasValue = false;
        this->setStatus(LiveSourceBase::Status::Waiting);
    }

private:
    bool kept(const R& record) const { return !m_keep || m_keep(record); }

    static bool sameRecord(const R& a, const R& b)
    {
        if constexpr (requires { a == b; })
            return a == b;
        else
            return a.toJson() == b.toJson();
    }

    void put(const QStringList& path, const QJsonValue& value, qint64 nowMs) override
    {
        if (path.isEmpty()) {
            putAll(value);
            return;
        }
        const QString& key = path.first();
        bool found = false;
        const qsizetype at = livetree::indexOfKey(m_list.records, key, &found);
        const auto damaged = m_damaged.constFind(key);
        if (!found && damaged == m_damaged.cend() && m_keep && path.size() > 1)
            return; // a part of a record left out: it stays out
        QJsonValue record = value;
        // The record as it stands is needed only to write into it, or to work out the server
        // values of an own write; a stream's whole record stands as it comes.
        if (path.size() > 1 || nowMs != 0) {
            const QJsonValue old = found ? QJsonValue(m_list.records.at(at).toJson())
                                   : damaged != m_damaged.cend() ? *damaged
                                                                 : QJsonValue();
            if (path.size() > 1)
                record = livetree::withValueAt(old, path.mid(1), value);
            if (nowMs != 0)
                record = livetree::resolveServerValues(record, old, nowMs);
        }
        const bool wasDamaged = m_damaged.remove(key);
        if (record.isNull() || record.isUndefined()) {
            if (!found && !wasDamaged)
                return;
            if (found)
                m_list.records.removeAt(at);
            finishChange(key);
            return;
        }
        Result<R> decoded = R::fromJson(record);
        if (!decoded) {
            if (found)
                m_list.records.removeAt(at);
            m_damaged.insert(key, record);
            finishChange(key);
            return;
        }
        if (!kept(decoded.value())) {
            if (found) {
                m_list.records.removeAt(at);
                finishChange(key);
            }
            return;
        }
        livetree::setKey(decoded.value(), key);
        if (found) {
            // The stream's echo of a write already applied changes nothing.
            if (!wasDamaged && sameRecord(decoded.value(), m_list.records.at(at)))
                return;
            m_list.records[at] = std::move(decoded).value();
        } else {
            m_list.records.insert(at, std::move(decoded).value());
        }
        finishChange(key);
    }

    void finishChange(const QString& key)
    {
        m_list.skipped = int(m_damaged.size());
        m_changedKeys.append(key);
    }

    void flush() override
    {
        if (std::exchange(m_changedWhole, false)) {
            m_changedKeys.clear();
            Q_EMIT this->updated(QStringList());
        } else if (!m_changedKeys.isEmpty()) {
            QStringList keys = std::exchange(m_changedKeys, QStringList());
            keys.removeDuplicates();
            Q_EMIT this->updated(keys);
        }
    }

    void putAll(const QJsonValue& value)
    {
        std::optional<livetree::Decoded<R>> decoded = decodeChildren(value, m_keep);
        take(decoded ? std::move(*decoded) : livetree::Decoded<R>());
    }

    // The records of a collection's value already decoded as JSON, in the store's order; none
    // when it is no collection.
    static std::optional<livetree::Decoded<R>> decodeChildren(const QJsonValue& value,
                                                              const Keep& keep)
    {
        Result<QList<collectionread::Child>> children =
            collectionread::childrenOf(value, QString());
        if (!children)
            return std::nullopt;
        const TextPool::Scope pooled;
        livetree::Decoded<R> decoded;
        for (const auto& [key, child] : children.value()) {
            Result<R> record = R::fromJson(child);
            if (!record) {
                decoded.damaged.insert(key, child);
            } else if (!keep || keep(record.value())) {
                livetree::setKey(record.value(), key);
                decoded.list.records.append(std::move(record).value());
            }
        }
        return decoded;
    }

    void take(livetree::Decoded<R> decoded)
    {
        m_list = std::move(decoded.list);
        m_damaged = std::move(decoded.damaged);
        m_list.skipped = int(m_damaged.size());
        m_hasValue = true;
        m_changedWhole = true;
    }

    // Records decoded on the thread pool, in their text's order.
    struct Slice {
        QList<R> records;
        QList<QPair<QString, QJsonValue>> damaged;
    };

    // The records of the members [from, to) of `text`.
    static Slice decodeMembers(const QByteArray& text, const collectionread::MemberSpan* from,
                               const collectionread::MemberSpan* to, const std::atomic_bool& cancel,
                               const Keep& keep)
    {
        // Texts that recur from record to record are held once while decodings go on.
        const TextPool::Scope pooled;
        Slice slice;
        slice.records.reserve(to - from);
        for (const collectionread::MemberSpan* span = from;
             span != to && !cancel.load(std::memory_order_relaxed); ++span) {
            const QString key = collectionread::memberKey(text, *span);
            QJsonValue stored;
            Result<R> record =
                collectionread::decodeRecord<R>(text, span->valueBegin, span->valueEnd, &stored);
            if (!record) {
                // Kept when an object; a field written into anything else starts a new one,
                // as in the store.
                slice.damaged.append({key, stored});
                continue;
            }
            if (keep && !keep(record.value()))
                continue;
            livetree::setKey(record.value(), key);
            slice.records.append(std::move(record).value());
        }
        return slice;
    }

    // The runs' slices gathered into one collection in the text's order as their decodings
    // end, on the pool: by the time the last run is decoded, its records are nearly all in
    // one list.
    class Gathered {
    public:
        // Slice `run` (the runs are numbered from 0 in the text's order) is decoded: it is
        // gathered, with those after it that wait, unless another task gathers already.
        void deposit(qsizetype run, Slice slice, const std::atomic_bool& cancel)
        {
            QMutexLocker lock(&m_mutex);
            if (qsizetype(m_waiting.size()) <= run)
                m_waiting.resize(size_t(run) + 1);
            m_waiting[size_t(run)] = std::move(slice);
            if (m_gathering)
                return; // the task that gathers takes it in turn
            m_gathering = true;
            while (m_next < qsizetype(m_waiting.size()) && m_waiting[size_t(m_next)]) {
                Slice next = std::move(*m_waiting[size_t(m_next)]);
                m_waiting[size_t(m_next)].reset();
                ++m_next;
                lock.unlock();
                if (!cancel.load(std::memory_order_relaxed))
                    append(next);
                lock.relock();
            }
            m_gathering = false;
        }

        // Once every run is deposited: the collection in the store's order; of a key given
        // twice, the last stands.
        livetree::Decoded<R> take()
        {
            QList<R>& records = m_decoded.list.records;
            if (!m_ordered) {
                const auto before = [](const R& a, const R& b) {
                    return livetree::keyBefore(livetree::keyOf(a), livetree::keyOf(b));
                };
                std::stable_sort(records.begin(), records.end(), before);
                const auto last =
                    std::unique(records.rbegin(), records.rend(), [](const R& a, const R& b) {
                        return livetree::keyOf(a) == livetree::keyOf(b);
                    });
                records.erase(records.begin(), last.base());
            }
            return std::move(m_decoded);
        }
        // Whether take() has to sort: the keys did not come in the store's order, or one came
        // twice.
        bool needsSorting() const { return !m_ordered; }

    private:
        void append(Slice& slice)
        {
            QList<R>& records = m_decoded.list.records;
            for (R& record : slice.records) {
                if (m_ordered && !records.isEmpty() &&
                    !livetree::keyBefore(livetree::keyOf(records.constLast()),
                                         livetree::keyOf(record)))
                    m_ordered = false;
                records.append(std::move(record));
            }
            slice.records = QList<R>();
            for (const auto& [key, value] : std::as_const(slice.damaged))
                m_decoded.damaged.insert(key, value);
        }

        QMutex m_mutex;
        std::vector<std::optional<Slice>> m_waiting; // by run: decoded, not gathered yet
        qsizetype m_next = 0;                        // the next run to gather
        bool m_gathering = false;                    // a task gathers
        // Only the task that gathers touches these.
        livetree::Decoded<R> m_decoded;
        bool m_ordered = true; // every key came after the one before it
    };

    // The whole value read while it comes: each run of records decoded on the pool as soon as
    // its text is in, and gathered into one list as soon as the runs before it are.
    class PiecedRead final : public LiveTree::WholeRead {
    public:
        PiecedRead(LiveCollection& tree, std::shared_ptr<std::atomic_bool> cancel)
            : m_tree(&tree)
            , m_cancel(cancel)
            , m_runs(std::make_shared<QList<QFuture<void>>>())
            , m_gathered(std::make_shared<Gathered>())
            , m_object(
                  QByteArrayLiteral("}"),
                  [runs = m_runs, gathered = m_gathered, keep = tree.m_keep,
                   cancel](collectionread::MemberCutter::Run run) {
                      // Only the cutting task appends, one run after the other.
                      const qsizetype index = runs->size();
                      runs->append(QtConcurrent::run(
                          [run = std::move(run), index, gathered, keep, cancel]() mutable {
                              const collectionread::MemberSpan* spans = run.members.constData();
                              gathered->deposit(index,
                                                decodeMembers(run.text, spans,
                                                              spans + run.members.size(), *cancel,
                                                              keep),
                                                *cancel);
                              // The run's text is let go of before it counts as freed.
                              const qsizetype decoded = run.text.size();
                              run = {};
                              noteDecodedAndFreed(decoded);
                          }));
                  },
                  cancel)
        {
        }

        void feed(QByteArray piece) override { m_object.feed(std::move(piece)); }

        QCoro::Task<Result<Done>> finish() override
        {
            QPointer<LiveSourceBase> self(m_tree.data());
            QFuture<bool> cutting = m_object.finish();
            const bool whole = co_await cutting;
            if (self.isNull() || m_cancel->load())
                co_return Done{};
            if (!whole)
                co_return collectionread::invalidAnswer(QString());
            // Every run's decoding is under way, and each gathers what it can as it ends.
            for (qsizetype i = 0; i < m_runs->size(); ++i) {
                QFuture<void> run = m_runs->at(i);
                co_await run;
                if (self.isNull() || m_cancel->load())
                    co_return Done{};
            }
            m_runs->clear();
            livetree::Decoded<R> decoded;
            if (m_gathered->needsSorting()) {
                QFuture<livetree::Decoded<R>> sorting =
                    QtConcurrent::run([gathered = m_gathered] { return gathered->take(); });
                decoded = co_await sorting;
                if (self.isNull() || m_cancel->load())
                    co_return Done{};
            } else {
                decoded = m_gathered->take();
            }
            static_cast<LiveCollection*>(m_tree.data())->take(std::move(decoded));
            // What the chunks read and their decodings freed goes back to the system.
            giveBackFreedMemory();
            co_return Done{};
        }

    private:
        // The texts the runs share are held for the whole value, not only while a run decodes.
        const TextPool::Scope m_pooled;
        QPointer<LiveSourceBase> m_tree;
        std::shared_ptr<std::atomic_bool> m_cancel;
        std::shared_ptr<QList<QFuture<void>>> m_runs;
        std::shared_ptr<Gathered> m_gathered;
        PiecedObject m_object;
    };

    std::shared_ptr<LiveTree::WholeRead>
    readWhole(std::shared_ptr<std::atomic_bool> cancel) override
    {
        return std::make_shared<PiecedRead>(*this, std::move(cancel));
    }

    std::shared_ptr<QNetworkAccessManager> m_network;
    QStringList m_location;
    Keep m_keep;
    RecordList<R> m_list;
    QHash<QString, QJsonValue> m_damaged; // the records too damaged to read, as stored
    bool m_hasValue = false;
    QStringList m_changedKeys; // since the last flush
    bool m_changedWhole = false;
    LiveChannel m_channel;
};

} // namespace tq
