#pragma once

#include "core/result.h"
#include "model/record_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tq {

// An expense of "Expense". Every value is a text as typed, the amount included.
class ExpenseModel final {
public:
    QString expenseDate; // local date and time
    QString category;
    QString expanseFor; // what the money went to
    QString paymentType;
    QString account;
    QString amount;
    QString referenceNo;
    QString note;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<ExpenseModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const ExpenseModel&) const = default;
};

// An income of "Income", the counterpart of an expense.
class IncomeModel final {
public:
    QString incomeDate;
    QString category;
    QString incomeFor;
    QString paymentType;
    QString account;
    QString amount;
    QString referenceNo;
    QString note;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<IncomeModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const IncomeModel&) const = default;
};

class ExpenseCategoryModel final {
public:
    QString categoryName;
    QString categoryDescription;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<ExpenseCategoryModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const ExpenseCategoryModel&) const = default;
};

class IncomeCategoryModel final {
public:
    QString categoryName;
    QString categoryDescription;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<IncomeCategoryModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const IncomeCategoryModel&) const = default;
};

} // namespace tq

// Moved as bytes: a list of years of records grows, or takes one in its middle, by moving its
// memory, not record by record. Right while every member is a Qt implicitly shared type, a
// number or an optional of those; a member that points into its own object (std::string,
// std::map) would make it wrong.
Q_DECLARE_TYPEINFO(tq::ExpenseModel, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tq::IncomeModel, Q_RELOCATABLE_TYPE);
