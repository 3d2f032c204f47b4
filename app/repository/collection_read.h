#pragma once

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/result.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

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

// Reads every child as a T (T::fromJson), keeping its key in `storeKey`. `keep` filters.
template <typename T, typename Keep>
Result<RecordList<T>> readRecords(const QJsonValue& answer, const QString& what, Keep keep)
{
    Result<QList<Child>> children = childrenOf(answer, what);
    if (!children)
        return children.error();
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
    Result<RecordList<T>> list = readRecords<T>(reply.value().json(), what, keep);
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
