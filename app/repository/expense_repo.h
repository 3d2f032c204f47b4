/*
 * Gives typed reads of four sibling collections, expenses, incomes and the categories of each, by
 * binding one shared collection reader to a model, a collection name and a French label. The
 * classes add no state or logic of their own: the constructors fix those choices, and the read
 * methods pass on the base's result, failures included.
 */
#pragma once

#include "core/result.h"
#include "model/expense_model.h"
#include "repository/collection_read.h"

#include <QCoroTask>

namespace tq {

// Reads "Expense" of the node in use.
class ExpenseRepo final : public CollectionRepo<ExpenseModel> {
public:
    // The bare base name here already means CollectionRepo<ExpenseModel>, so the model is chosen
    // once, in the class head.
    ExpenseRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Expense"), QStringLiteral("les dépenses"))
    {
    }
    QCoro::Task<Result<RecordList<ExpenseModel>>> getAllExpense() { return readAll(); }
};

// Reads "Income" of the node in use.
class IncomeRepo final : public CollectionRepo<IncomeModel> {
public:
    IncomeRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Income"), QStringLiteral("les revenus"))
    {
    }
    QCoro::Task<Result<RecordList<IncomeModel>>> getAllIncome() { return readAll(); }
};

// Reads "Expense Category" of the node in use.
class ExpenseCategoryRepo final : public CollectionRepo<ExpenseCategoryModel> {
public:
    // The space belongs to the collection's name.
    ExpenseCategoryRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Expense Category"),
                         QStringLiteral("les catégories de dépenses"))
    {
    }
    QCoro::Task<Result<RecordList<ExpenseCategoryModel>>> getAllExpenseCategory()
    {
        return readAll();
    }
};

// Reads "Income Category" of the node in use.
class IncomeCategoryRepo final : public CollectionRepo<IncomeCategoryModel> {
public:
    IncomeCategoryRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Income Category"),
                         QStringLiteral("les catégories de revenus"))
    {
    }
    QCoro::Task<Result<RecordList<IncomeCategoryModel>>> getAllIncomeCategory()
    {
        // No co_await: this is a plain function handing the base's task to the caller.
        return readAll();
    }
};

} // namespace tq
