#include "repository/collection_read.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace tq::collectionread {

namespace {

// The key as a 32-bit integer, when the store orders it as one: no sign but "-", no leading
// zero, no blank.
std::optional<qint64> integerKey(const QString& key)
{
    if (key.isEmpty() || key.size() > 11)
        return std::nullopt;
    const qsizetype start = key.startsWith(u'-') ? 1 : 0;
    if (start == key.size() || (key.at(start) == u'0' && key.size() > start + 1) ||
        (start == 1 && key.at(1) == u'0'))
        return std::nullopt;
    for (qsizetype i = start; i < key.size(); ++i) {
        if (key.at(i) < u'0' || key.at(i) > u'9')
            return std::nullopt;
    }
    const qint64 value = key.toLongLong();
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

} // namespace

Result<QList<Child>> childrenOf(const QJsonValue& answer, const QString& what)
{
    QList<Child> children;
    if (answer.isNull())
        return children;
    if (answer.isArray()) {
        const QJsonArray array = answer.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array.at(i).isNull())
                children.append({QString::number(i), array.at(i)});
        }
        return children;
    }
    if (!answer.isObject())
        return Error{u"INVALID_ANSWER"_s,
                     u"Réponse illisible de la base de données pour %1."_s.arg(what), 200};
    const QJsonObject object = answer.toObject();
    // The object iterates its keys as texts, which is the store's order for every key but the
    // integer ones: those go first, numerically.
    QList<QPair<qint64, Child>> numbered;
    children.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const std::optional<qint64> number = integerKey(it.key()))
            numbered.append({*number, {it.key(), it.value()}});
        else
            children.append({it.key(), it.value()});
    }
    if (numbered.isEmpty())
        return children;
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Child> ordered;
    ordered.reserve(object.size());
    for (const auto& [number, child] : numbered)
        ordered.append(child);
    ordered.append(children);
    return ordered;
}

Error readFailed(const QString& what, int status)
{
    if (status == 401)
        return {u"PERMISSION_DENIED"_s,
                u"Accès refusé à %1 : reconnectez-vous ou demandez l’accès au propriétaire."_s.arg(
                    what),
                status};
    return {u"READ_FAILED"_s, u"Impossible de lire %1 (erreur %2)."_s.arg(what).arg(status),
            status};
}

QCoro::Task<Result<RestReply>> fetch(RestClient& rest, const SignInState& state, QString collection,
                                     StoreAddress::Query query)
{
    if (!StoreAddress::isValidNodeId(state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    const QUrl url = StoreAddress::collection(state.databaseBaseUrl(), state.activeDatabaseId(),
                                              collection, query);
    Result<RestReply> reply = co_await rest.get(url);
    co_return reply;
}

QCoro::Task<Result<RestReply>> fetch(RestClient& rest, const SignInState& state, QString collection)
{
    // Named, not a default argument: GCC 12 may destroy a temporary of a co_await twice.
    const StoreAddress::Query noQuery;
    Result<RestReply> reply = co_await fetch(rest, state, collection, noQuery);
    co_return reply;
}

} // namespace tq::collectionread
