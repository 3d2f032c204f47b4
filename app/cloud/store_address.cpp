/*
 * Builds database addresses as encoded text and parses them once at the end. Input that fails a
 * check yields an empty QUrl rather than an error, so callers must test for it. The shop-level
 * builders check the node id first, then leave the other segments to the general builder.
 */
#include "cloud/store_address.h"

#include "core/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr qsizetype kMaxKeyBytes = 768;
constexpr qsizetype kMaxNodeIdLength = 128;

} // namespace

bool StoreAddress::isValidSegment(const QString& segment)
{
    // The limit counts UTF-8 bytes, not characters: an "é" takes two.
    if (segment.isEmpty() || segment.toUtf8().size() > kMaxKeyBytes)
        return false;
    for (const QChar c : segment) {
        const char16_t u = c.unicode();
        // All the refused characters are ASCII, so testing single UTF-16 units is enough, even for
        // characters made of two.
        if (u < 0x20 || u == 0x7f || u == u'.' || u == u'$' || u == u'#' || u == u'[' ||
            u == u']' || u == u'/')
            return false;
    }
    return true;
}

QUrl StoreAddress::of(const QString& base, const QStringList& segments, const Query& query)
{
    QByteArray text = base.toUtf8();
    // Each segment brings its own '/', so one left on the base would double it. A base of slashes
    // alone ends up empty and is refused.
    while (text.endsWith('/'))
        text.chop(1);
    if (text.isEmpty())
        return {};
    for (const QString& segment : segments) {
        if (!isValidSegment(segment))
            return {};
        text += '/' + QUrl::toPercentEncoding(segment);
    }
    // Segments "a" and "b c" give "/a/b%20c.json"; with none, the root still needs its slash.
    text += segments.isEmpty() ? "/.json" : ".json";
    char separator = '?';
    for (const auto& [name, value] : query) {
        // A text value keeps its JSON quotes: name "k" with value "a+b" becomes "k=%22a%2Bb%22".
        text += separator + QUrl::toPercentEncoding(name) + '=' +
                QUrl::toPercentEncoding(QString::fromUtf8(jsonText(value)));
        separator = '&';
    }
    // Built encoded and taken as it stands, so that nothing is decoded on the way.
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QUrl StoreAddress::collection(const QString& base, const QString& node, const QString& collection,
                              const Query& query)
{
    // Stricter than the segment check in `of`, which would let a node such as "a-b" through.
    if (!isValidNodeId(node))
        return {};
    return of(base, {node, collection}, query);
}

QUrl StoreAddress::record(const QString& base, const QString& node, const QString& collection,
                          const QString& key)
{
    if (!isValidNodeId(node))
        return {};
    return of(base, {node, collection, key});
}

QUrl StoreAddress::field(const QString& base, const QString& node, const QString& collection,
                         const QString& key, const QString& field)
{
    if (!isValidNodeId(node))
        return {};
    return of(base, {node, collection, key, field});
}

bool StoreAddress::isValidNodeId(const QString& node)
{
    if (node.isEmpty() || node.size() > kMaxNodeIdLength)
        return false;
    for (const QChar c : node) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, so accented letters and other scripts' digits are refused.
        const bool ok =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!ok)
            return false;
    }
    return true;
}

Error StoreAddress::noShop()
{
    return {u"INVALID_NODE"_s, u"Aucune boutique valide n’est ouverte."_s, 0};
}

} // namespace tq
