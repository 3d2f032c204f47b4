#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/transaction_model.h"
#include "routine/booking.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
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
class DueCollection final : public Booking<DueTransactionModel> {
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
        // The due the cashier saw: when the due read afresh differs, nothing is stored and the
        // collection fails with "DUE_CHANGED" (see freshDue()). None: no such check.
        std::optional<Money> shownDue;
    };

    DueCollection(RestClient& rest, const SignInState& state, StoreRoutines& routines);

    // The paid part of `due`: all of `received` when it does not exceed it, else the due.
    static Money paidPart(Money due, Money received);
    // A due or balance as a party record stores it: a whole amount in digits ("1500"), any
    // other in its shortest form.
    static QString storedText(Money amount);

    // Stores the collection; gives the due record as stored. After a failure the same object
    // may be asked again: it first finds out whether the earlier try was stored after all.
    // Found stored while the request asks for something else (another amount, another due
    // shown, another payment type), it stores nothing of the request and fails with
    // kEarlierStored ("Le paiement précédent de 1000 a été enregistré."): the collection is
    // then stored (stored() gives its record) and a new amount is a collection of its own.
    QCoro::Task<Result<DueTransactionModel>> collect(Request request);

    // Whether `record` is what `request` stores: the same payment type, the same part paid
    // and, when the request names it, the same due shown.
    static bool isStoredBy(const DueTransactionModel& record, const Request& request);
    // The due as last read afresh, once read: what a "DUE_CHANGED" refusal found.
    std::optional<Money> freshDue() const { return m_freshDue; }

private:
    struct Fresh; // the party and the invoice as read just before the update
    QCoro::Task<Result<Fresh>> readFresh(Request request);
    QCoro::Task<Result<DueTransactionModel>> attempt(Request request);

    QString m_date;
    std::optional<Money> m_freshDue;
};

// The due collections of one screen, kept across its payment dialogs. A collection is found
// again by its party and invoice until it is known to be stored, so reopening the dialog after
// an unknown outcome settles that try before anything is stored again; a number reserved by a
// try known to have written nothing goes to the screen's next collection, whatever it pays.
class DueCollections final {
public:
    DueCollections(RestClient& rest, const SignInState& state, StoreRoutines& routines);

    std::shared_ptr<DueCollection> forTarget(const QString& partyKey, const QString& invoiceKey);

private:
    RestClient& m_rest;
    const SignInState& m_state;
    StoreRoutines& m_routines;
    QHash<QString, std::shared_ptr<DueCollection>> m_kept;
};

} // namespace tq
