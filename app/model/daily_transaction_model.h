#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/expense_model.h"
#include "model/record_json.h"
#include "model/transaction_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace tq {

// An entry of the daily cash journal, "Daily Transaction": one movement of the shop's cash,
// with the balance after it and the one record that caused it.
class DailyTransactionModel final {
public:
    QString name; // the party, or what the expense or income was for
    QString date;
    // "Vente", "Encaissement", "Paiement dû", "Revenu", "Dépense"; "Achat" is read too.
    QString type;
    QString id; // the invoice number, or the date of an expense or income
    Money total;
    Money paymentIn;
    Money paymentOut;
    Money remainingBalance;
    std::optional<SaleTransactionModel> saleTransactionModel;
    std::optional<PurchaseTransactionModel> purchaseTransactionModel;
    std::optional<DueTransactionModel> dueTransactionModel;
    std::optional<IncomeModel> incomeModel;
    std::optional<ExpenseModel> expenseModel;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    // Sales, collected dues and income bring cash in; every other type takes it out.
    bool addsCash() const;
    // What the entry does to the shop's balance: `paymentIn` for a type that adds cash,
    // minus `paymentOut` for any other.
    Money movement() const;

    static Result<DailyTransactionModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const DailyTransactionModel&) const = default;
};

} // namespace tq

// Moved as bytes: a list of years of records grows, or takes one in its middle, by moving its
// memory, not record by record. Right while every member is a Qt implicitly shared type, a
// number or an optional of those; a member that points into its own object (std::string,
// std::map) would make it wrong.
Q_DECLARE_TYPEINFO(tq::DailyTransactionModel, Q_RELOCATABLE_TYPE);
