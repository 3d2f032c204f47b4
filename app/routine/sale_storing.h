#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/transaction_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tq {

class RestClient;
class SignInState;
class StoreRoutines;

// One sale stored as one update: the sale record, the stock (and the serial numbers) of every
// product sold, the customer's due, the journal entry of type "Vente" and the move of the
// shop's balance. The products and the customer are read again by their store keys, and the
// number is reserved only once nothing they hold refuses the sale; the update is worked out
// from what the store holds just before it. One object serves one sale: a retry after a failure
// keeps its keys, its number and its date, and first finds out whether the earlier try was stored
// after all, so a sale is never stored twice.
class SaleStoring final {
public:
    struct Request {
        // As "Paiement" built it; each line carries the store key of its product.
        SaleTransactionModel sale;
        QString customerKey; // in "Customers"; "" for the walk-in customer
        Money received;
        QString paymentType;
    };

    // The change handed back and the rest left due for `received` on `total`.
    struct Payment {
        Money change;
        Money due;
    };
    static Payment payment(Money total, Money received);
    // The sum of the lines' unit prices times their quantities.
    static Money subtotal(const SaleTransactionModel& sale);

    // "Fonction non autorisé pour un invité" when a guest's sale would leave a due; "" else.
    static QString guestRefusal(const SaleTransactionModel& sale, Money due);

    // The sale with what the payment sets: the paid flag, the due, the change, the amount
    // received, the payment type and the seller, then the quantity sold and the profit.
    static SaleTransactionModel withPayment(SaleTransactionModel sale, Money received,
                                            const QString& paymentType, const QString& sellerName);

    SaleStoring(RestClient& rest, const SignInState& state, StoreRoutines& routines);

    // Stores the sale; gives it as stored, with its number and its store key. An earlier try
    // found stored with another payment (amount received, payment type) is not given as this
    // one: the storing fails with kEarlierStored, saying what was stored, and stored() gives
    // that sale; nothing of the new payment is written.
    QCoro::Task<Result<SaleTransactionModel>> store(Request request);

    // Whether this sale is known to be stored.
    bool isStored() const { return m_stored.has_value(); }
    // Whether an update was sent and the store was not yet found with or without it.
    bool isUnsettled() const { return m_unsettled; }
    // The sale as stored, once known to be.
    const std::optional<SaleTransactionModel>& stored() const { return m_stored; }
    // Whether `sale`, as stored, is what `request` stores: its customer, total and payment.
    static bool isStoredBy(const SaleTransactionModel& sale, const Request& request);
    // The number reserved for this sale, once it has one.
    std::optional<qint64> invoiceNumber() const { return m_number; }
    // The reserved number while this storing is known to have written nothing (no update sent,
    // or the store found without it since) and is not running: the screen's next sale may
    // bear it, so the numbering keeps no gap. None once stored or while its outcome is unknown.
    std::optional<qint64> unusedNumber() const;
    // Before this sale's first try: takes the unused number of `earlier`, a storing of the
    // same screen, when it was for the shop in use; this sale then reserves none of its own.
    void takeUnusedNumber(SaleStoring& earlier);
    // The key of the sale in "Sales Transition", once made.
    QString saleKey() const { return m_saleKey; }
    // The body of the update last sent, once one was.
    const std::optional<QJsonObject>& lastUpdate() const { return m_lastUpdate; }

private:
    struct Fresh; // the products, the customer and the new values, as read just before
    QCoro::Task<Result<Fresh>> readFresh(Request request, Money due);
    QCoro::Task<Result<SaleTransactionModel>> attempt(Request request);
    // The sale under this sale's key, when the journal entry shows it was stored.
    QCoro::Task<Result<std::optional<SaleTransactionModel>>> storedSale(Request request);

    RestClient& m_rest;
    const SignInState& m_state;
    StoreRoutines& m_routines;
    QString m_node; // the shop the sale belongs to, from its first try on
    QString m_saleKey;
    QString m_journalKey;
    std::optional<qint64> m_number;
    bool m_tried = false;
    bool m_running = false;
    bool m_unsettled = false; // an update was sent and the store was not yet found without it
    std::optional<SaleTransactionModel> m_stored;
    std::optional<QJsonObject> m_lastUpdate;
};

} // namespace tq
