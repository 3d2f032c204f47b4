#pragma once

#include "core/result.h"
#include "model/record_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tq {

// The shop's profile: its name and picture, its invoice counters and its cash balance. Stored
// as the one record of "Personal Information".
class PersonalInformationModel final {
public:
    // Other programs store a number here, which is kept as it is.
    QJsonValue phoneNumber = QJsonValue(QString());
    QString companyName;
    QString pictureUrl;
    QString businessCategory;
    QString language;
    QString countryName;
    // The numbers that the next due collection, sale and purchase take.
    qint64 dueInvoiceCounter = 0;
    qint64 saleInvoiceCounter = 0;
    qint64 purchaseInvoiceCounter = 0;
    qint64 shopOpeningBalance = 0;
    // The running cash balance, in whole francs.
    qint64 remainingShopBalance = 0;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    // Stands in for a node that holds no profile yet.
    static PersonalInformationModel defaultProfile(QString pictureUrl);

    static Result<PersonalInformationModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const PersonalInformationModel&) const = default;
};

// The seller account as the profile forms sum it up. Nothing reads it back from the store.
class SellerInfoModel final {
public:
    QString phoneNumber;
    QString companyName;
    QString pictureUrl;
    QString businessCategory;
    QString language;
    QString countryName;
    QString userId; // the account whose node holds the shop
    QString email;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<SellerInfoModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const SellerInfoModel&) const = default;
};

} // namespace tq
