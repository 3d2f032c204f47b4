/*
 * Hands out shared live objects that follow places in the store, and tells them at once of writes
 * the REST client has had acknowledged. A request is turned into a text id and looked up in
 * m_byId; on a miss, follow() in the header builds the object, records it through remember() and
 * starts it. m_byId and m_locations use the same ids and hold weak pointers, so the readers own
 * the objects. In the other direction, onWrite() turns a write into values at paths and gives each
 * location the part that concerns it.
 */
#include "repository/live_collections.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "core/json_text.h"
#include "repository/live_value.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The path of an address under the database's base, as segments; none when it lies elsewhere.
std::optional<QStringList> pathUnder(const QUrl& url, const QString& base)
{
    const QUrl root(base);
    // QUrl gives -1 for a port that is not written, so both addresses must spell the port the same
    // way to match.
    if (url.scheme() != root.scheme() || url.host() != root.host() || url.port() != root.port())
        return std::nullopt;
    QString path = url.path(QUrl::FullyDecoded);
    QString prefix = root.path(QUrl::FullyDecoded);
    // With the trailing slashes gone, bases "/db" and "/db/" behave alike, and the slash added
    // back below keeps "/dbx/a.json" from counting as under "/db".
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    if (!path.startsWith(prefix + u'/'))
        return std::nullopt;
    path = path.mid(prefix.size());
    if (!path.endsWith(u".json"_s))
        return std::nullopt;
    path.chop(5);
    return livetree::segmentsOf(path);
}

// Follows the path down through nested objects: {"a":{"b":1}} along [a, b] gives 1, along [a, c]
// gives null. An empty path returns the value itself.
QJsonValue descend(QJsonValue value, const QStringList& path)
{
    for (const QString& segment : path) {
        if (!value.isObject())
            return QJsonValue(QJsonValue::Null);
        value = value.toObject().value(segment);
        if (value.isUndefined())
            return QJsonValue(QJsonValue::Null);
    }
    return value;
}

} // namespace

LiveCollections::LiveCollections(RestClient& rest, const SignInState& state, QObject* parent)
    : QObject(parent)
    , m_rest(rest)
    , m_state(state)
{
    m_rest.setWriteObserver([this](const AcknowledgedWrite& write) { onWrite(write); });
}

LiveCollections::~LiveCollections()
{
    // The observer captures this, so it has to be gone before the object is.
    m_rest.setWriteObserver({});
    closeAll();
}

// Returns the first network with room, or adds one. With five collections on a network its use
// count is 6, and 6 - 1 is not below 5, so a sixth collection goes to another. Networks stay in
// the list when idle and are used again.
std::shared_ptr<QNetworkAccessManager> LiveCollections::streamNetwork()
{
    for (const std::shared_ptr<QNetworkAccessManager>& network : std::as_const(m_streamNetworks)) {
        // Held once here, and once by each collection that streams through it.
        if (network.use_count() - 1 < kStreamsPerNetwork)
            return network;
    }
    m_streamNetworks.append(std::make_shared<QNetworkAccessManager>());
    return m_streamNetworks.last();
}

QList<QNetworkAccessManager*> LiveCollections::streamNetworks() const
{
    QList<QNetworkAccessManager*> networks;
    for (const std::shared_ptr<QNetworkAccessManager>& network : m_streamNetworks)
        networks.append(network.get());
    return networks;
}

AuthSession& LiveCollections::session() const
{
    return m_rest.session();
}

QString LiveCollections::baseUrl() const
{
    return m_state.databaseBaseUrl();
}

QString LiveCollections::idOf(const QStringList& location, const StoreAddress::Query& query)
{
    QString id = location.join(u'/');
    for (const auto& [name, value] : query)
        id += u'\n' + name + u'=' + QString::fromUtf8(jsonText(value));
    return id;
}

std::shared_ptr<LiveSource<QJsonValue>> LiveCollections::value(const QStringList& path,
                                                               const QString& what)
{
    // The node id leads the location, which gives it the same form as the paths onWrite() compares
    // it with: segments counted from the database's base.
    QStringList location{m_state.activeDatabaseId()};
    location += path;
    // The suffix keeps this id apart from that of a collection at the same place, whose id ends in
    // a type name. The cast below is unchecked, so an id must stand for one type only.
    const QString id = idOf(location, {}) + u"\nvalue"_s;
    if (auto held = std::static_pointer_cast<LiveValue>(m_byId.value(id).lock()))
        return held;
    const QUrl url = StoreAddress::of(baseUrl(), location);
    return follow(id, url, new LiveValue(streamNetwork(), session(), url, location, what));
}

void LiveCollections::remember(const QString& id, std::weak_ptr<void> held,
                               std::weak_ptr<LiveLocation> location)
{
    // Forget the collections nobody holds any longer.
    for (auto it = m_byId.begin(); it != m_byId.end();) {
        // Dead entries are dropped only here, when something new is followed, so other loops over
        // the maps must expect lock() to give null.
        if (it.value().expired()) {
            m_locations.remove(it.key());
            it = m_byId.erase(it);
        } else {
            ++it;
        }
    }
    m_byId.insert(id, std::move(held));
    m_locations.insert(id, std::move(location));
}

void LiveCollections::closeAll()
{
    for (const std::weak_ptr<LiveLocation>& weak : std::as_const(m_locations)) {
        if (const std::shared_ptr<LiveLocation> location = weak.lock())
            location->close();
    }
    // Readers may still hold the closed objects; clearing the maps makes a later request build a
    // new one instead of returning a closed one.
    m_byId.clear();
    m_locations.clear();
}

int LiveCollections::openStreams() const
{
    int open = 0;
    for (const std::weak_ptr<LiveLocation>& weak : m_locations) {
        if (const std::shared_ptr<LiveLocation> location = weak.lock())
            open += location->streamUp() ? 1 : 0;
    }
    return open;
}

void LiveCollections::onWrite(const AcknowledgedWrite& write)
{
    if (m_locations.isEmpty())
        return;
    const std::optional<QStringList> path = pathUnder(write.url, baseUrl());
    if (!path)
        return;
    // Each write as the values it puts at whole paths.
    QList<QPair<QStringList, QJsonValue>> puts;
    if (write.verb == "PUT") {
        puts.append({*path, jsonValueOf(write.sent)});
    } else if (write.verb == "DELETE") {
        puts.append({*path, QJsonValue(QJsonValue::Null)});
    } else if (write.verb == "POST") {
        // A POST is sent to the parent, and the new child's key comes only in the answer; without
        // it the value has no known place.
        const QString name = jsonValueOf(write.answer).toObject().value(u"name"_s).toString();
        if (name.isEmpty())
            return;
        puts.append({*path + QStringList{name}, jsonValueOf(write.sent)});
    } else if (write.verb == "PATCH") {
        const QJsonObject children = jsonValueOf(write.sent).toObject();
        // One put per child leaves the siblings the PATCH does not name as they are.
        for (auto it = children.begin(); it != children.end(); ++it)
            puts.append({*path + livetree::segmentsOf(it.key()), it.value()});
    }
    for (const std::weak_ptr<LiveLocation>& weak : std::as_const(m_locations)) {
        const std::shared_ptr<LiveLocation> live = weak.lock();
        if (!live)
            continue;
        const QStringList& location = live->location();
        QList<LivePut> mine;
        for (const auto& [at, value] : std::as_const(puts)) {
            // For location [shop, orders], a write at [shop, orders, 7] becomes a put at [7]. A
            // write above it, at [shop], becomes a put at the empty path holding what the written
            // value has under "orders", or null if it has nothing there.
            if (at.size() >= location.size() && at.mid(0, location.size()) == location)
                mine.append({at.mid(location.size()), value});
            else if (location.mid(0, at.size()) == at)
                mine.append({{}, descend(value, location.mid(at.size()))});
        }
        // The puts of one write go over in a single call, and the list is empty for a location the
        // write does not touch.
        live->applyLocal(std::move(mine));
    }
}

} // namespace tq
