#include "model/text_pool.h"

#include "core/json_text.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QMutex>

#include <array>
#include <atomic>
#include <utility>

namespace tq {

namespace {

// Texts and values held, each under its own key.
struct Maps {
    QHash<QString, QString> texts;
    QHash<QString, QJsonValue> textValues;
    QHash<QByteArray, QJsonValue> values; // objects and empty lists, by their JSON text

    qsizetype size() const { return texts.size() + textValues.size() + values.size(); }
};

struct Shard {
    QMutex mutex;
    Maps maps;
};

// Each decoding thread looks texts up in a shard of its own first, so that threads seldom
// wait for one another nor share cache lines; only a text new to the thread is looked up in
// the common shards, where its one copy is kept. A thread's lock is taken by another thread
// only to clear its shard.
struct Pool {
    static constexpr size_t kCommonShards = 16;

    QMutex registry;
    QList<Shard*> threadShards; // those of the threads alive
    std::array<Shard, kCommonShards> common;
    std::atomic<int> scopes{0};
    std::atomic<qsizetype> entries{0};
};

// Never destroyed: threads may end after the program's statics are gone.
Pool& pool()
{
    static Pool* const instance = new Pool;
    return *instance;
}

// Registered while its thread lives; what it holds goes with it.
struct ThreadShard {
    Shard shard;
    ThreadShard()
    {
        const QMutexLocker lock(&pool().registry);
        pool().threadShards.append(&shard);
    }
    ~ThreadShard()
    {
        const QMutexLocker lock(&pool().registry);
        pool().threadShards.removeOne(&shard);
        const QMutexLocker own(&shard.mutex);
        pool().entries.fetch_sub(shard.maps.size(), std::memory_order_relaxed);
    }
    ThreadShard(const ThreadShard&) = delete;
    ThreadShard& operator=(const ThreadShard&) = delete;
};

Shard& ownShard()
{
    thread_local ThreadShard mine;
    return mine.shard;
}

// Room for one more entry, counted.
bool roomForOne()
{
    if (pool().entries.fetch_add(1, std::memory_order_relaxed) < TextPool::kMaxEntries)
        return true;
    pool().entries.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

void clear()
{
    // Let go of outside the locks: what records still share stays with them.
    QList<Maps> released;
    {
        const QMutexLocker lock(&pool().registry);
        for (Shard* shard : std::as_const(pool().threadShards)) {
            const QMutexLocker own(&shard->mutex);
            released.append(std::exchange(shard->maps, Maps()));
        }
    }
    for (Shard& shard : pool().common) {
        const QMutexLocker lock(&shard.mutex);
        released.append(std::exchange(shard.maps, Maps()));
    }
    pool().entries.store(0, std::memory_order_relaxed);
}

// What the pool holds for `key`, or the value `make` gives, held from now on if there is room.
template <typename Map, typename Make>
auto held(Map Maps::*member, const typename Map::key_type& key, Make make)
{
    Shard& own = ownShard();
    const QMutexLocker lock(&own.mutex);
    Map& mine = own.maps.*member;
    const auto known = mine.constFind(key);
    if (known != mine.cend())
        return *known;
    typename Map::mapped_type value;
    {
        Shard& common = pool().common[qHash(key, 0) % Pool::kCommonShards];
        const QMutexLocker commonLock(&common.mutex);
        Map& all = common.maps.*member;
        const auto found = all.constFind(key);
        if (found != all.cend()) {
            value = *found;
        } else {
            value = make();
            if (!roomForOne())
                return value;
            all.insert(key, value);
        }
    }
    if (roomForOne())
        mine.insert(key, value);
    return value;
}

QJsonValue shareText(const QJsonValue& value)
{
    const QString text = value.toString();
    // A text read from a record refers to the whole record's decoded form; one made from the
    // text holds that text alone.
    return held(&Maps::textValues, text, [&text] { return QJsonValue(text); });
}

QJsonValue shareByText(const QJsonValue& value)
{
    return held(&Maps::values, jsonText(value), [&value] { return value; });
}

} // namespace

TextPool::Scope::Scope()
{
    pool().scopes.fetch_add(1, std::memory_order_acq_rel);
}

TextPool::Scope::~Scope()
{
    if (pool().scopes.fetch_sub(1, std::memory_order_acq_rel) == 1)
        clear();
}

QString TextPool::share(QString text)
{
    if (!active() || text.isEmpty())
        return text;
    return held(&Maps::texts, text, [&text] { return text; });
}

std::optional<QString> TextPool::share(std::optional<QString> text)
{
    if (text)
        return share(*std::move(text));
    return text;
}

QJsonValue TextPool::share(const QJsonValue& value)
{
    if (!active())
        return value;
    switch (value.type()) {
    case QJsonValue::String:
        return shareText(value);
    case QJsonValue::Object:
        return shareByText(value);
    case QJsonValue::Array:
        return value.toArray().isEmpty() ? shareByText(value) : value;
    case QJsonValue::Null:
    case QJsonValue::Bool:
    case QJsonValue::Double:
    case QJsonValue::Undefined:
        break;
    }
    return value;
}

bool TextPool::active()
{
    return pool().scopes.load(std::memory_order_acquire) > 0;
}

qsizetype TextPool::size()
{
    qsizetype total = 0;
    {
        const QMutexLocker lock(&pool().registry);
        for (Shard* shard : std::as_const(pool().threadShards)) {
            const QMutexLocker own(&shard->mutex);
            total += shard->maps.size();
        }
    }
    for (Shard& shard : pool().common) {
        const QMutexLocker lock(&shard.mutex);
        total += shard.maps.size();
    }
    return total;
}

} // namespace tq
