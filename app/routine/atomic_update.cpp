/*
 * Collects writes to several paths and sends them as one PATCH on the shop's node. set() and
 * increment() only queue entries; body() checks them all and builds the JSON, and commit() calls
 * it before any request. When no answer comes back, commit() reads the witness path to learn
 * whether the update was stored.
 */
#include "routine/atomic_update.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The size test comes first so that std::equal() does not read past the end of `path`. Equal paths
// count as a match too.
bool startsWith(const QStringList& path, const QStringList& prefix)
{
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

Error invalidUpdate(const QString& why)
{
    return {u"INVALID_UPDATE"_s, u"Enregistrement impossible : "_s + why, 0};
}

Error notStored()
{
    return {u"NOT_STORED"_s, u"La connexion a été perdue : rien n’a été enregistré. Réessayez."_s,
            0};
}

Error uncertain()
{
    return {u"UNCERTAIN"_s,
            u"La connexion a été perdue avant la réponse de la base de données : vérifiez si "
            u"l’opération a été enregistrée avant de la refaire."_s,
            0};
}

} // namespace

void AtomicUpdate::set(const QStringList& path, const QJsonValue& value)
{
    m_entries.append({path, value});
}

// The store does the adding, so changes from several tills add up: from 10, increments of -3 and
// -2 give 5 in either order.
void AtomicUpdate::increment(const QStringList& path, qint64 by)
{
    const QJsonObject increment{{u"increment"_s, by}};
    m_entries.append({path, QJsonObject{{u".sv"_s, increment}}});
}

Result<QJsonObject> AtomicUpdate::body() const
{
    if (m_entries.isEmpty())
        return invalidUpdate(u"rien à enregistrer."_s);
    QList<QStringList> paths;
    paths.reserve(m_entries.size());
    QJsonObject body;
    for (const Entry& entry : m_entries) {
        if (entry.path.isEmpty())
            return invalidUpdate(u"chemin vide."_s);
        for (const QString& segment : entry.path) {
            if (!StoreAddress::isValidSegment(segment))
                return invalidUpdate(u"clé « %1 » refusée par la base de données."_s.arg(segment));
        }
        // Kept apart from the object, where a second insert under the same path would silently
        // replace the first; the list still shows both.
        paths.append(entry.path);
        body.insert(entry.path.join(u'/'), entry.value);
    }
    // Sorted, a path that lies within another comes right after it or after a sibling that
    // lies within it too, so neighbours are enough to find every such pair.
    std::sort(paths.begin(), paths.end());
    // For a, a/c and a/b the sorted order is a, a/b, a/c, and the first pair already fails.
    for (qsizetype i = 1; i < paths.size(); ++i) {
        if (startsWith(paths[i], paths[i - 1]))
            return invalidUpdate(
                u"le chemin « %1 » est écrit deux fois."_s.arg(paths[i].join(u'/')));
    }
    return body;
}

QCoro::Task<Result<Done>> AtomicUpdate::commit(RestClient& rest, const SignInState& state) const
{
    const Result<QJsonObject> patch = body();
    if (!patch)
        co_return patch.error();
    if (!StoreAddress::isValidNodeId(state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    const QUrl url = StoreAddress::of(state.databaseBaseUrl(), {state.activeDatabaseId()});
    const QJsonValue patchBody = patch.value();
    const Result<RestReply> reply = co_await rest.patch(url, patchBody);
    // An answer, good or bad, settles the matter; the witness is read only when none came.
    if (reply) {
        if (reply.value().isOk())
            co_return Done{};
        co_return refusedWrite(reply.value().status);
    }
    if (!m_witness)
        co_return uncertain();

    // The witness path is relative to the node, like the entries, so the node id goes in front.
    QStringList witness = {state.activeDatabaseId()};
    witness.append(*m_witness);
    const QUrl witnessUrl = StoreAddress::of(state.databaseBaseUrl(), witness);
    const Result<RestReply> check = co_await rest.get(witnessUrl);
    if (!check || !check.value().isOk())
        co_return uncertain();
    const QJsonValue stored = check.value().json();
    // Undefined tells nothing about the record, whereas null says that the path is empty.
    if (stored.isUndefined())
        co_return uncertain();
    if (stored.isNull())
        co_return notStored();
    co_return Done{};
}

} // namespace tq
