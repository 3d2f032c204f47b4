#pragma once

#include "core/money.h"
#include "core/result.h"
#include "model/transaction_model.h"
#include "routine/booking.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tq {

// One sale stored as one update: the sale record, the stock (and the serial numbers) of every
// product sold, the customer's due, the journal entry of type "Vente" and the move of the
// shop's balance. The products and the customer are read again by their store keys, and the
// number is reserved only once nothing they hold refuses the sale; the update is worked out
// from what the store holds just before it. One object serves one sale: a retry after a failure
// keeps its keys, its number and its date, and first finds out whether the earlier try was stored
// after all, so a sale is never stored twice.
class SaleStoring final
    : public TradeBooking<SaleTransactionModel, &DailyTransactionModel::saleTransactionModel> {
public:
    struct Request {
        // As "Paiement" built it; each line carries the store key of its product.
        SaleTransactionModel sale;
        QString customerKey; // in "Customers"; "" for the walk-in customer
        Money received;
        QString paymentType;
    };

    // The sum of the lines' unit prices times their quantities.
    static Money subtotal(const SaleTransactionModel& sale);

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

    // The key of the sale in "Sales Transition", once made.
    QString saleKey() const { return recordKey(); }
};

} // namespace tq
