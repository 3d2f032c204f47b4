#pragma once

#include "core/result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tq {

class RestClient;
class SignInState;

// One write to the shop's node made of several paths, sent as one multi-path PATCH: the store
// applies all of it or none. Paths are relative to the node ({"Daily Transaction", key}).
// A new record goes in whole under its new key; a change to a stored record goes in as leaf
// paths only, since a path's value replaces its whole subtree.
class AtomicUpdate final {
public:
    // A whole value at `path` (a new record under its key, or one leaf).
    void set(const QStringList& path, const QJsonValue& value);
    // Adds `by` to the number at `path`, on the store (a missing value counts as 0).
    void increment(const QStringList& path, qint64 by);
    // The path of a write-once record of this update: after an answer that never came, its
    // presence tells whether the update was stored.
    void setWitness(const QStringList& path) { m_witness = path; }

    bool isEmpty() const { return m_entries.isEmpty(); }
    // The PATCH body; fails on a path that is empty, holds a key the store refuses, or lies
    // within another path of the update.
    Result<QJsonObject> body() const;

    // Sends the update. An answer that never came is settled by reading the witness: present
    // means stored. The error code "NOT_STORED" says for sure that nothing was written, so
    // the caller may rebuild the update from fresh reads, with the same keys, and send it
    // again; "UNCERTAIN" that it could not be found out.
    QCoro::Task<Result<Done>> commit(RestClient& rest, const SignInState& state) const;

private:
    struct Entry {
        QStringList path;
        QJsonValue value;
    };
    QList<Entry> m_entries;
    std::optional<QStringList> m_witness;
};

// The error code of a writer's `stored` (below) that found an earlier try stored whose record
// is not what the try asked for now (another amount, another payment type): that record is
// stored, and the new request is not.
inline constexpr char16_t kEarlierStored[] = u"EARLIER_STORED";

// Stores a write-once update at most once, for a writer that keeps its keys across tries. After
// an earlier try was sent (`tried`), `stored` first reads the witness: found, that try was
// stored and its record is given back, or the error kEarlierStored when the record is not what
// the request now asks for. Otherwise `attempt` builds the update from fresh reads and sends
// it, again while the store surely wrote nothing ("NOT_STORED"), at most `attempts` times; a
// refusal after an earlier send is checked against the witness too.
template <typename T>
QCoro::Task<Result<T>> storeOnce(bool tried,
                                 std::function<QCoro::Task<Result<std::optional<T>>>()> stored,
                                 std::function<QCoro::Task<Result<T>>()> attempt, int attempts = 3)
{
    if (tried) {
        QCoro::Task<Result<std::optional<T>>> reading = stored();
        const Result<std::optional<T>> earlier = co_await reading;
        if (!earlier)
            co_return earlier.error();
        if (earlier.value()) {
            const T found = *earlier.value();
            co_return found;
        }
    }
    Error last{QStringLiteral("NOT_STORED"), QString()};
    bool sent = tried;
    for (int i = 0; i < attempts; ++i) {
        QCoro::Task<Result<T>> trying = attempt();
        Result<T> done = co_await trying;
        if (done)
            co_return done;
        if (done.error().code != QStringLiteral("NOT_STORED")) {
            // A send that arrived late makes the next one refused whole: the record tells.
            if (sent) {
                QCoro::Task<Result<std::optional<T>>> reading = stored();
                const Result<std::optional<T>> earlier = co_await reading;
                if (earlier && earlier.value()) {
                    const T found = *earlier.value();
                    co_return found;
                }
                if (!earlier && earlier.error().code == QStringView(kEarlierStored))
                    co_return earlier.error();
            }
            co_return done;
        }
        sent = true;
        last = done.error();
    }
    co_return last;
}

} // namespace tq
