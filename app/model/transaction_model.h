#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/add_to_cart_model.h"
#include "model/product_model.h"
#include "model/record_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tq {

// A sale of "Sales Transition". Its lines are stored as the JSON texts of cart lines.
class SaleTransactionModel final {
public:
    QString customerName;
    QString customerPhone;
    QString customerType;
    QString invoiceNumber;
    QString purchaseDate; // local date and time of the sale
    Money totalAmount;
    Money amountReceipt;
    Money dueAmount;    // what the customer still owes for this sale
    Money returnAmount; // the change given back
    Money serviceCharge;
    Money vat;
    Money discountAmount;
    Money lossProfit;
    std::optional<qint64> totalQuantity;
    std::optional<bool> isPaid;
    QString paymentType;
    std::optional<QList<AddToCartModel>> productList;
    std::optional<QString> sellerName;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<SaleTransactionModel> fromJson(const QJsonValue& json);
    // The member whose list holds each line as a JSON text of its own.
    static constexpr char kTextLines[] = "productList";
    // As fromJson, with the texts of the lines (UTF-8) read apart from the record: `json`
    // holds an empty list in their place.
    static Result<SaleTransactionModel> fromJson(const QJsonValue& json,
                                                 const QList<QByteArray>& lineTexts);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const SaleTransactionModel&) const = default;
};

// A purchase of "Purchase Transition"; the customer fields name the supplier, and each line is a
// product record whose `productStock` is the quantity bought.
class PurchaseTransactionModel final {
public:
    QString customerName;
    QString customerPhone;
    QString customerType;
    QString invoiceNumber;
    QString purchaseDate;
    Money totalAmount; // after the discount
    Money amountReceipt;
    Money dueAmount;
    Money returnAmount;
    Money discountAmount;
    std::optional<bool> isPaid;
    QString paymentType;
    std::optional<QList<ProductModel>> productList;
    QString sellerName;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<PurchaseTransactionModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const PurchaseTransactionModel&) const = default;
};

// A due collected from a customer, or paid to a supplier, in "Due Transaction".
class DueTransactionModel final {
public:
    QString customerName;
    QString customerPhone;
    QString customerType;
    QString invoiceNumber;
    QString purchaseDate;
    Money totalDue; // the party's due before this payment
    Money dueAmountAfterPay;
    Money payDueAmount; // the amount paid
    std::optional<bool> isPaid;
    QString paymentType;
    // Whatever kind another program stored, it reads as its text form.
    QString sellerName;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<DueTransactionModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const DueTransactionModel&) const = default;
};

} // namespace tq

// Moved as bytes: a list of years of records grows, or takes one in its middle, by moving its
// memory, not record by record. Right while every member is a Qt implicitly shared type, a
// number or an optional of those; a member that points into its own object (std::string,
// std::map) would make it wrong.
Q_DECLARE_TYPEINFO(tq::SaleTransactionModel, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tq::PurchaseTransactionModel, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tq::DueTransactionModel, Q_RELOCATABLE_TYPE);
