#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/record_json.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tq {

// A line of the cart, and one line of a stored sale, where it is kept as the JSON text of its
// map. Its fields bear the names of their keys; most are kept as stored, whatever their kind,
// and start undefined, as an absent value reads.
class AddToCartModel final {
public:
    QJsonValue uuid{QJsonValue::Undefined};
    QJsonValue product_id{QJsonValue::Undefined}; // the product's code
    std::optional<QString> product_name;
    QJsonValue unit_price{QJsonValue::Undefined};
    QJsonValue sub_total{QJsonValue::Undefined}; // the unit price at the sale's price level
    QJsonValue productPurchasePrice{QJsonValue::Undefined};
    QJsonValue unique_check{QJsonValue::Undefined};
    qint64 quantity = 0;
    QJsonValue product_details{QJsonValue::Undefined}; // a record in its own stored form
    QJsonValue product_brand_name{QJsonValue::Undefined};
    qint64 item_cart_index = 0;
    std::optional<qint64> stock;            // the product's stock when the line was made
    std::optional<QJsonArray> serialNumber; // the serial numbers sold on this line
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<AddToCartModel> fromMap(const QJsonObject& map);
    // The line's text, which must hold a map.
    static Result<AddToCartModel> fromJson(const QString& text);
    static Result<AddToCartModel> fromUtf8(QByteArrayView text);
    // The stored map in its key order; a line carries no "time".
    JsonFields toFields() const;
    QJsonObject toMap() const;
    // The map's JSON text, keys in their stored order.
    QString toJson() const;

    // The unit price as an amount (one that does not read counts as 0), and times the quantity.
    Money unitPrice() const;
    Money lineTotal() const;

    bool operator==(const AddToCartModel&) const = default;
};

} // namespace tq

// Moved as bytes: a list of years of records grows, or takes one in its middle, by moving its
// memory, not record by record. Right while every member is a Qt implicitly shared type, a
// number or an optional of those; a member that points into its own object (std::string,
// std::map) would make it wrong.
Q_DECLARE_TYPEINFO(tq::AddToCartModel, Q_RELOCATABLE_TYPE);
