/*
 * Turns expense and income records into one common shape and back, so that code can handle both
 * sides without two versions. Reading goes from JSON through the side's own model, which checks
 * it, and then through of(); writing takes the same path in reverse. Neither an entry nor a
 * category remembers its side, so the caller passes it again wherever the JSON form depends on it.
 */
#include "model/money_entry.h"

using namespace Qt::StringLiterals;

namespace tq {

// The reference points to a static built on the first call, so it stays valid for the rest of the
// program and callers may keep it.
const MoneySideKeys& keysOf(MoneySide side)
{
    static const MoneySideKeys expense = {u"Expense"_s, u"Expense Category"_s, u"expenseDate"_s,
                                          u"expanseFor"_s, u"Dépense"_s};
    static const MoneySideKeys income = {u"Income"_s, u"Income Category"_s, u"incomeDate"_s,
                                         u"incomeFor"_s, u"Revenu"_s};
    return side == MoneySide::Expense ? expense : income;
}

MoneyEntry MoneyEntry::of(const ExpenseModel& expense)
{
    // The values fill MoneyEntry by position. As all nine are texts, two swapped ones would still
    // compile, so keep the order of the struct's members.
    return {expense.expenseDate, expense.category, expense.expanseFor,
            expense.paymentType, expense.account,  expense.amount,
            expense.referenceNo, expense.note,     expense.storeKey};
}

MoneyEntry MoneyEntry::of(const IncomeModel& income)
{
    return {income.incomeDate,  income.category, income.incomeFor,
            income.paymentType, income.account,  income.amount,
            income.referenceNo, income.note,     income.storeKey};
}

ExpenseModel MoneyEntry::toExpense() const
{
    ExpenseModel expense;
    expense.expenseDate = date;
    expense.category = category;
    expense.expanseFor = party;
    expense.paymentType = paymentType;
    expense.account = account;
    expense.amount = amount;
    expense.referenceNo = referenceNo;
    expense.note = note;
    expense.storeKey = storeKey;
    return expense;
}

IncomeModel MoneyEntry::toIncome() const
{
    IncomeModel income;
    income.incomeDate = date;
    income.category = category;
    income.incomeFor = party;
    income.paymentType = paymentType;
    income.account = account;
    income.amount = amount;
    income.referenceNo = referenceNo;
    income.note = note;
    income.storeKey = storeKey;
    return income;
}

// An income written with MoneySide::Expense would be stored under the expense keys, as nothing
// here can notice the mix-up.
QJsonObject MoneyEntry::toJson(MoneySide side) const
{
    return side == MoneySide::Expense ? toExpense().toJson() : toIncome().toJson();
}

Result<MoneyEntry> MoneyEntry::fromJson(MoneySide side, const QJsonValue& json)
{
    if (side == MoneySide::Expense) {
        Result<ExpenseModel> expense = ExpenseModel::fromJson(json);
        // The two Result types differ, so the error is taken out and wrapped again, with its
        // content unchanged.
        if (!expense)
            return expense.error();
        return of(expense.value());
    }
    Result<IncomeModel> income = IncomeModel::fromJson(json);
    if (!income)
        return income.error();
    return of(income.value());
}

MoneyCategory MoneyCategory::of(const ExpenseCategoryModel& category)
{
    return {category.categoryName, category.categoryDescription, category.storeKey};
}

MoneyCategory MoneyCategory::of(const IncomeCategoryModel& category)
{
    return {category.categoryName, category.categoryDescription, category.storeKey};
}

Result<MoneyCategory> MoneyCategory::fromJson(MoneySide side, const QJsonValue& json)
{
    if (side == MoneySide::Expense) {
        Result<ExpenseCategoryModel> category = ExpenseCategoryModel::fromJson(json);
        if (!category)
            return category.error();
        return of(category.value());
    }
    Result<IncomeCategoryModel> category = IncomeCategoryModel::fromJson(json);
    if (!category)
        return category.error();
    return of(category.value());
}

QJsonObject MoneyCategory::toJson() const
{
    // Both sides store a category in the same form.
    ExpenseCategoryModel category;
    // The key is left behind, unlike in toExpense(), because this model lives only long enough to
    // give its JSON.
    category.categoryName = categoryName;
    category.categoryDescription = categoryDescription;
    return category.toJson();
}

} // namespace tq
