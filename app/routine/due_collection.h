#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/transaction_model.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tq {

class RestClient;
class SignInState;
class StoreRoutines;

// One collection of a party's due: the due record, its journal entry with the move of the
// shop's balance, and the lowering of what was paid off, stored as one update. The party and
// the invoice are read again just before, by their store keys, so that the amount paid is
// worked out from the due as it stands. One object serves one collection: a retry after a
// failure keeps its keys, its date and its reserved number, so it can never book twice.
class DueCollection final {
public:
    // What the payment goes against.
    enum class Target {
        OpeningBalance, // "Facture": the party's remaining opening balance
        Sale,           // one of the buyer's sales
        Purchase,       // one of the supplier's purchases
    };

    struct Request {
        QString partyKey; // in "Customers"
        Target target = Target::OpeningBalance;
        QString invoiceKey; // in "Sales Transition" or "Purchase Transition"; "" for the balance
        Money received;     // what the party handed over (or the shop paid)
        QString paymentType;
    };

    DueCollection(RestClient& rest, const SignInState& state, StoreRoutines& routines);

    // The paid part of `due`: all of `received` when it does not exceed it, else the due.
    static Money paidPart(Money due, Money received);
    // A due or balance as a party record stores it: a whole amount in digits ("1500"), any
    // other in its shortest form.
    static QString storedText(Money amount);

    // Stores the collection; gives the due record as stored. After a failure the same object
    // may be asked again: it first finds out whether the earlier try was stored after all.
    QCoro::Task<Result<DueTransactionModel>> collect(Request request);

    // The number reserved for this collection, once it has one.
    std::optional<qint64> invoiceNumber() const { return m_number; }

private:
    struct Fresh; // the party and the invoice as read just before the update
    QCoro::Task<Result<Fresh>> readFresh(Request request);
    QCoro::Task<Result<DueTransactionModel>> attempt(Request request);
    // The record under this collection's key, when the store holds it.
    QCoro::Task<Result<std::optional<DueTransactionModel>>> storedRecord();

    RestClient& m_rest;
    const SignInState& m_state;
    StoreRoutines& m_routines;
    QString m_dueKey;
    QString m_journalKey;
    QString m_date;
    std::optional<qint64> m_number;
    bool m_tried = false;
    std::optional<DueTransactionModel> m_stored;
};

} // namespace tq
