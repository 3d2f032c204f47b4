#pragma once

#include "core/result.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tq {

// Addresses of the realtime database: the base, each path segment percent-encoded, ".json",
// then query values JSON-encoded and percent-encoded whole (so "+" travels as "%2B").
class StoreAddress final {
public:
    using Query = QList<QPair<QString, QJsonValue>>;

    static QUrl of(const QString& base, const QStringList& segments, const Query& query = {});

    // The shop's node: base/<node>/<collection>[/<key>[/<field>]].json
    static QUrl collection(const QString& base, const QString& node, const QString& collection,
                           const Query& query = {});
    static QUrl record(const QString& base, const QString& node, const QString& collection,
                       const QString& key);
    static QUrl field(const QString& base, const QString& node, const QString& collection,
                      const QString& key, const QString& field);
    // A key the database accepts. The database refuses the others, and a '/' decoded by the
    // server would address another path: an address with one is never made.
    static bool isValidSegment(const QString& segment);
    // A node id is an account id: 1 to 128 letters and digits.
    static bool isValidNodeId(const QString& node);
    // The error of a read or write asked while no shop with a valid node id is open.
    static Error noShop();
};

} // namespace tq
