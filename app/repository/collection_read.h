#pragma once

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/result.h"
#include "model/text_pool.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <QtConcurrent>

#include <algorithm>
#include <optional>
#include <utility>

namespace tq {

// The records of one collection, in the store's order, and how many stored records were too
// damaged to read (left out, so that one bad record hides no other).
template <typename T> struct RecordList {
    QList<T> records;
    int skipped = 0;
};

namespace collectionread {

using Child = QPair<QString, QJsonValue>;

// The children of a collection's answer in the store's key order: keys that are 32-bit
// integers first, numerically, then the others by their bytes. The answer's null (an empty
// collection) gives none; an array (integer keys stored by another program) gives its places
// that hold a value. Anything else fails.
Result<QList<Child>> childrenOf(const QJsonValue& answer, const QString& what);

// The error of a read answered with another status than 200. `what` names the collection in
// French ("les produits").
Error readFailed(const QString& what, int status);

// GETs `collection` of the node in use (with `query`) and checks that the store answered.
QCoro::Task<Result<RestReply>> fetch(RestClient& rest, const SignInState& state, QString collection,
                                     StoreAddress::Query query);
QCoro::Task<Result<RestReply>> fetch(RestClient& rest, const SignInState& state,
                                     QString collection);

// The error of an answer that is not a collection.
Error invalidAnswer(const QString& what);

// The key as a 32-bit integer, when the store orders it as one: no sign but "-", no leading
// zero, no blank.
std::optional<qint64> integerKey(const QString& key);

// Cuts an object answer into texts of whole members, each an object of its own of about
// `target` bytes, in the answer's order, without decoding them. Gives none when the answer is
// not an object whose members the scan can follow; the whole answer is decoded then, and what
// is wrong with it is reported by that.
QList<QByteArray> objectChunks(const QByteArray& body, qsizetype target);

// Where one member of an object text lies: its key (still a JSON string, quotes included) and
// its value, as offsets into the text.
struct MemberSpan {
    qsizetype keyBegin = 0;
    qsizetype keyEnd = 0;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

// The members of the object text [begin, end) of `text`, in its order, found without decoding
// them; none when it is not an object the scan can follow.
std::optional<QList<MemberSpan>> objectMembers(const QByteArray& text, qsizetype begin,
                                               qsizetype end);

// The key of a member, decoded.
QString memberKey(const QByteArray& text, const MemberSpan& span);

// A record's text with its list of JSON texts taken out.
struct TextLines {
    QByteArray rest;         // the record, an empty list in the list's place
    QList<QByteArray> lines; // each text, decoded to UTF-8
};

// The object text [begin, end) of `text` with its member `key` (a key without escapes), a list
// of texts, taken out. None when the object has no such member, or not once, or not a list of
// texts, or when a text holds what only the full decoder reads alike (a \u escape of a
// surrogate or of a control character, a control character): the record is decoded whole
// then. A text in a text is written with escapes, which the full decoder reads character by
// character; read here, each text is copied a run at a time, and read once more as it stands.
std::optional<TextLines> takeTextLines(const QByteArray& text, qsizetype begin, qsizetype end,
                                       QByteArrayView key);

// The record of the object text [begin, end) of `text`: as R::fromJson of its decoded value,
// its lines' texts read apart when R keeps them in a list of texts (R::kTextLines). A
// record that does not read leaves in `*stored` what it holds as stored: its object, or
// null when it is no object.
template <typename R>
Result<R> decodeRecord(const QByteArray& text, qsizetype begin, qsizetype end, QJsonValue* stored)
{
    if constexpr (requires { R::kTextLines; }) {
        if (std::optional<TextLines> taken =
                takeTextLines(text, begin, end, QByteArrayView(R::kTextLines))) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(taken->rest, &error);
            if (error.error == QJsonParseError::NoError && document.isObject()) {
                Result<R> record = R::fromJson(document.object(), taken->lines);
                if (record)
                    return record;
            }
            // Read whole below, as stored, so that it fails as it always has.
        }
    }
    const QByteArray value = QByteArray::fromRawData(text.constData() + begin, end - begin);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value, &error);
    const bool object = error.error == QJsonParseError::NoError && document.isObject();
    Result<R> record = object ? R::fromJson(document.object()) : Result<R>(Error{});
    if (!record)
        *stored = object ? QJsonValue(document.object()) : QJsonValue();
    return record;
}

// Cuts the text of an object, given piece after piece as it arrives, into its members without
// decoding them, and checks what follows the object: blanks, then `tail`, then blanks. The
// members read whole are taken in runs, each with the text its spans point into.
class MemberCutter {
public:
    struct Run {
        QByteArray text;
        QList<MemberSpan> members;
    };

    explicit MemberCutter(QByteArray tail = {})
        : m_tail(std::move(tail))
    {
    }

    // Reads the next piece; false once the text cannot be such an object (nothing more is
    // read then).
    bool feed(QByteArrayView piece);
    // The members read whole since the last run, taken out.
    Run take();
    qsizetype pendingMembers() const { return m_members.size(); }
    // The object and its tail were read whole.
    bool complete() const { return m_phase == Phase::Done; }
    bool failed() const { return m_phase == Phase::Failed; }

private:
    enum class Phase { Open, FirstKey, Key, InKey, Colon, Value, InValue, Tail, Done, Failed };
    // `wanted` moves on to `next`; blanks are passed over; anything else is wrong.
    bool expect(char c, char wanted, Phase next);

    QByteArray m_tail;
    QByteArray m_text; // from the first member not yet taken
    QList<MemberSpan> m_members;
    Phase m_phase = Phase::Open;
    qsizetype m_at = 0; // the next byte of m_text to read
    MemberSpan m_span;  // of the member being read
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
    bool m_valueDone = false; // the value is whole; what ends the member may follow
    qsizetype m_tailAt = 0;
};

// Reads every child as a T (T::fromJson), keeping its key in `storeKey`. `keep` filters.
template <typename T, typename Keep>
Result<RecordList<T>> readRecords(const QJsonValue& answer, const QString& what, Keep keep)
{
    Result<QList<Child>> children = childrenOf(answer, what);
    if (!children)
        return children.error();
    const TextPool::Scope pooled;
    RecordList<T> list;
    for (const auto& [key, value] : children.value()) {
        Result<T> record = T::fromJson(value);
        if (!record) {
            ++list.skipped;
            continue;
        }
        if (!keep(record.value()))
            continue;
        record.value().storeKey = key;
        list.records.append(std::move(record).value());
    }
    return list;
}

template <typename T>
Result<RecordList<T>> readRecords(const QJsonValue& answer, const QString& what)
{
    return readRecords<T>(answer, what, [](const T&) { return true; });
}

// The records of one chunk of an answer, with what it takes to put them in the store's order.
template <typename T> struct ChunkRecords {
    struct Entry {
        std::optional<qint64> number; // the key as an integer, which the store orders first
        QString key;
        std::optional<T> record; // none: kept out by the filter
    };
    bool readable = true;
    QList<Entry> entries;
    int skipped = 0;
};

template <typename T, typename Keep>
ChunkRecords<T> readChunk(const QByteArray& chunk, const Keep& keep)
{
    ChunkRecords<T> part;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(chunk, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        part.readable = false;
        return part;
    }
    const QJsonObject object = document.object();
    part.entries.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        Result<T> record = T::fromJson(it.value());
        if (!record) {
            ++part.skipped;
            continue;
        }
        typename ChunkRecords<T>::Entry entry{integerKey(it.key()), it.key(), std::nullopt};
        if (keep(record.value())) {
            record.value().storeKey = it.key();
            entry.record = std::move(record).value();
        }
        part.entries.append(std::move(entry));
    }
    return part;
}

// Puts the chunks' records together in the order a whole decode gives them: integer keys
// first, numerically, then the others as texts; of a key given twice, the last stands.
template <typename T>
Result<RecordList<T>> mergeChunks(const QList<ChunkRecords<T>>& parts, const QString& what)
{
    using Entry = typename ChunkRecords<T>::Entry;
    QList<const Entry*> entries;
    RecordList<T> list;
    for (const ChunkRecords<T>& part : parts) {
        if (!part.readable)
            return invalidAnswer(what);
        list.skipped += part.skipped;
        for (const Entry& entry : part.entries)
            entries.append(&entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
        if (a->number.has_value() != b->number.has_value())
            return a->number.has_value();
        if (a->number)
            return *a->number < *b->number;
        return a->key < b->key;
    });
    list.records.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries.at(i + 1)->key == entries.at(i)->key)
            continue;
        if (entries.at(i)->record)
            list.records.append(*entries.at(i)->record);
    }
    return list;
}

// Decodes an answer into records on the thread pool, so that the screens stay responsive
// while years of records are read: an object answer is cut into chunks decoded side by side.
template <typename T, typename Keep>
QCoro::Task<Result<RecordList<T>>> decodeRecords(QByteArray body, QString what, Keep keep)
{
    constexpr qsizetype smallest = 256 * 1024;
    // The chunks decoded side by side share their recurring texts.
    const TextPool::Scope pooled;
    if (body.size() <= smallest) {
        const RestReply reply{200, body, {}};
        co_return readRecords<T>(reply.json(), what, keep);
    }
    const qsizetype target = std::max(smallest, body.size() / (4 * QThread::idealThreadCount()));
    QFuture<QList<QByteArray>> cutting =
        QtConcurrent::run([body, target] { return objectChunks(body, target); });
    const QList<QByteArray> chunks = co_await cutting;
    if (chunks.isEmpty()) {
        QFuture<Result<RecordList<T>>> whole = QtConcurrent::run([body, what, keep] {
            const RestReply reply{200, body, {}};
            return readRecords<T>(reply.json(), what, keep);
        });
        Result<RecordList<T>> list = co_await whole;
        co_return list;
    }
    QFuture<ChunkRecords<T>> reading = QtConcurrent::mapped(
        chunks, [keep](const QByteArray& chunk) { return readChunk<T>(chunk, keep); });
    QFuture<void> done(reading);
    co_await done;
    done = QFuture<void>();
    // Put together on the pool too, where the chunks' records are also let go: copying a year
    // of journal entries would hold the window for longer than a click may wait.
    QFuture<Result<RecordList<T>>> merging =
        QtConcurrent::run([reading = std::move(reading), what]() mutable {
            Result<RecordList<T>> merged = mergeChunks<T>(reading.results(), what);
            reading = QFuture<ChunkRecords<T>>();
            return merged;
        });
    Result<RecordList<T>> list = co_await merging;
    co_return list;
}

// A whole read of a collection: fetch, a status other than 200 is an error, then every record
// that `keep` keeps.
template <typename T, typename Keep>
QCoro::Task<Result<RecordList<T>>> readCollection(RestClient& rest, const SignInState& state,
                                                  QString collection, QString what, Keep keep)
{
    const Result<RestReply> reply = co_await fetch(rest, state, collection);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return readFailed(what, reply.value().status);
    const QByteArray body = reply.value().body;
    Result<RecordList<T>> list = co_await decodeRecords<T>(body, what, keep);
    co_return list;
}

template <typename T>
QCoro::Task<Result<RecordList<T>>> readCollection(RestClient& rest, const SignInState& state,
                                                  QString collection, QString what)
{
    Result<RecordList<T>> list = co_await readCollection<T>(
        rest, state, std::move(collection), std::move(what), [](const T&) { return true; });
    co_return list;
}

} // namespace collectionread

// A repository of one collection of the node in use, read whole.
template <typename T> class CollectionRepo {
public:
    // `what` names the collection in French error texts ("les dépenses").
    CollectionRepo(RestClient& rest, const SignInState& state, QString collection, QString what)
        : m_rest(rest)
        , m_state(state)
        , m_collection(std::move(collection))
        , m_what(std::move(what))
    {
    }

protected:
    QCoro::Task<Result<RecordList<T>>> readAll()
    {
        Result<RecordList<T>> list =
            co_await collectionread::readCollection<T>(m_rest, m_state, m_collection, m_what);
        co_return list;
    }

private:
    RestClient& m_rest;
    const SignInState& m_state;
    QString m_collection;
    QString m_what;
};

} // namespace tq
