#pragma once

#include "core/result.h"
#include "model/expense_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace tq {

// Which of the two twin books an entry or a category belongs to.
enum class MoneySide { Expense, Income };

// The collections and JSON keys of a side.
struct MoneySideKeys {
    QString entries;     // "Expense", "Income"
    QString categories;  // "Expense Category", "Income Category"
    QString dateKey;     // "expenseDate", "incomeDate"
    QString partyKey;    // "expanseFor", "incomeFor"
    QString journalType; // "Dépense", "Revenu"
};
const MoneySideKeys& keysOf(MoneySide side);

// An expense or an income, whichever side: the same eight texts under the side's keys.
struct MoneyEntry {
    QString date;
    QString category;
    QString party; // what the money went to, or came from
    QString paymentType;
    QString account;
    QString amount;
    QString referenceNo;
    QString note;
    QString storeKey{};

    static MoneyEntry of(const ExpenseModel& expense);
    static MoneyEntry of(const IncomeModel& income);
    ExpenseModel toExpense() const;
    IncomeModel toIncome() const;
    // The record's JSON form on `side`, "time" included.
    QJsonObject toJson(MoneySide side) const;
    // Reads a stored record of `side`.
    static Result<MoneyEntry> fromJson(MoneySide side, const QJsonValue& json);

    bool operator==(const MoneyEntry&) const = default;
};

// A category of either side.
struct MoneyCategory {
    QString categoryName;
    QString categoryDescription;
    QString storeKey{};

    static MoneyCategory of(const ExpenseCategoryModel& category);
    static MoneyCategory of(const IncomeCategoryModel& category);
    static Result<MoneyCategory> fromJson(MoneySide side, const QJsonValue& json);
    QJsonObject toJson() const;

    bool operator==(const MoneyCategory&) const = default;
};

} // namespace tq
