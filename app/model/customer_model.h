#pragma once

#include "core/result.h"
#include "model/record_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tq {

// A customer or a supplier of "Customers"; `type` tells them apart. Amounts are texts.
class CustomerModel final {
public:
    QString customerName;
    QString phoneNumber; // the natural key of a party
    // "Détaillant", "Grossiste" or "Marchand" for a buyer; exactly "Fournisseur" for a supplier.
    QString type;
    QString profilePicture;
    QString emailAddress;
    QString customerAddress;
    QString dueAmount; // stored as "due": what a buyer owes, or what a supplier is owed
    QString openingBalance = QStringLiteral("0");
    QString remainedBalance = QStringLiteral("0");
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<CustomerModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const CustomerModel&) const = default;
};

} // namespace tq

// Moved as bytes: a list of years of records grows, or takes one in its middle, by moving its
// memory, not record by record. Right while every member is a Qt implicitly shared type, a
// number or an optional of those; a member that points into its own object (std::string,
// std::map) would make it wrong.
Q_DECLARE_TYPEINFO(tq::CustomerModel, Q_RELOCATABLE_TYPE);
