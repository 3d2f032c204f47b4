#include "model/text_pool.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <array>
#include <atomic>

namespace tq {

namespace {

// Decoding threads take a shard each by the text's hash, so that they seldom wait for one
// another.
struct Shard {
    QMutex mutex;
    QHash<QString, QString> texts;
    QHash<QString, QJsonValue> textValues;
    QHash<QByteArray, QJsonValue> values; // objects and empty lists, by their JSON text
};

constexpr size_t kShards = 32;

struct Pool {
    std::array<Shard, kShards> shards;
    std::atomic<int> scopes{0};
    std::atomic<qsizetype> entries{0};
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

Shard& shardOf(size_t hash)
{
    return pool().shards[hash % kShards];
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
    for (Shard& shard : pool().shards) {
        QHash<QString, QString> texts;
        QHash<QString, QJsonValue> textValues;
        QHash<QByteArray, QJsonValue> values;
        {
            const QMutexLocker lock(&shard.mutex);
            texts.swap(shard.texts);
            textValues.swap(shard.textValues);
            values.swap(shard.values);
        }
        // Let go of outside the lock: what records still share stays with them.
    }
    pool().entries.store(0, std::memory_order_relaxed);
}

// What `map` holds for `key`, or `value` itself, held from now on if there is room. `make`
// gives the value to hold, made only when it is not there yet.
template <typename Map, typename Make>
auto held(Shard& shard, Map& map, const typename Map::key_type& key, Make make)
{
    const QMutexLocker lock(&shard.mutex);
    const auto found = map.constFind(key);
    if (found != map.cend())
        return *found;
    const auto value = make();
    if (roomForOne())
        map.insert(key, value);
    return value;
}

QJsonValue shareText(const QJsonValue& value)
{
    const QString text = value.toString();
    Shard& shard = shardOf(qHash(text, 0));
    // A text read from a record refers to the whole record's decoded form; one made from the
    // text holds that text alone.
    return held(shard, shard.textValues, text, [&text] { return QJsonValue(text); });
}

QJsonValue shareByText(const QJsonValue& value)
{
    const QByteArray json = value.isObject()
                                ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    Shard& shard = shardOf(qHash(json, 0));
    return held(shard, shard.values, json, [&value] { return value; });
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
    Shard& shard = shardOf(qHash(text, 0));
    return held(shard, shard.texts, text, [&text] { return text; });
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
    for (Shard& shard : pool().shards) {
        const QMutexLocker lock(&shard.mutex);
        total += shard.texts.size() + shard.textValues.size() + shard.values.size();
    }
    return total;
}

} // namespace tq
