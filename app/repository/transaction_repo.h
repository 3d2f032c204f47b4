/*
 * Binds the shared collection reader to four kinds of transaction record. Each class fixes a model
 * type, the collection's name in the store and a French wording for its records, and its one
 * public read passes on to readAll() of the base. The classes hold no state of their own, so a
 * change to how collections are read belongs in the base.
 */
#pragma once

#include "core/result.h"
#include "model/daily_transaction_model.h"
#include "model/transaction_model.h"
#include "repository/collection_read.h"

#include <QCoroTask>

namespace tq {

// Reads "Sales Transition" of the node in use.
class TransitionRepo final : public CollectionRepo<SaleTransactionModel> {
public:
    // The first text is the collection's name in the store and must keep its exact spelling; the
    // second is wording for people.
    TransitionRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Sales Transition"),
                         QStringLiteral("les ventes"))
    {
    }
    // Not a coroutine itself: it hands the task of readAll() straight to the caller.
    QCoro::Task<Result<RecordList<SaleTransactionModel>>> getAllTransition() { return readAll(); }
};

// Reads "Purchase Transition" of the node in use.
class PurchaseTransitionRepo final : public CollectionRepo<PurchaseTransactionModel> {
public:
    PurchaseTransitionRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Purchase Transition"),
                         QStringLiteral("les achats"))
    {
    }
    QCoro::Task<Result<RecordList<PurchaseTransactionModel>>> getAllTransition()
    {
        return readAll();
    }
};

// Reads "Due Transaction" of the node in use.
class DueTransitionRepo final : public CollectionRepo<DueTransactionModel> {
public:
    // This name ends in "Transaction", unlike the sales and purchase collections.
    DueTransitionRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Due Transaction"),
                         QStringLiteral("les encaissements de dus"))
    {
    }
    QCoro::Task<Result<RecordList<DueTransactionModel>>> getAllTransition() { return readAll(); }
};

// Reads "Daily Transaction" of the node in use.
class DailyTransactionRepo final : public CollectionRepo<DailyTransactionModel> {
public:
    DailyTransactionRepo(RestClient& rest, const SignInState& state)
        : CollectionRepo(rest, state, QStringLiteral("Daily Transaction"),
                         QStringLiteral("le journal de caisse"))
    {
    }
    QCoro::Task<Result<RecordList<DailyTransactionModel>>> getAllDailyTransition()
    {
        return readAll();
    }
};

} // namespace tq
