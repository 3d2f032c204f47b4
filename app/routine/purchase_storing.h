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

// One purchase stored as one update: the purchase record, the stock (and the serial numbers)
// of every product bought, the supplier's due, the journal entry of type "Achat" and the move
// of the shop's balance. The products and the supplier are read again by their store keys, and
// the number is reserved only once nothing they hold refuses the purchase. One object serves one
// purchase: a retry after a failure keeps its keys, its number and its date, and first finds out
// by its journal entry whether the earlier try was stored after all, so a purchase is never
// stored twice (KeptBooking keeps it across the screen's carts).
class PurchaseStoring final
    : public TradeBooking<PurchaseTransactionModel,
                          &DailyTransactionModel::purchaseTransactionModel> {
public:
    struct Request {
        // As "Paiement" built it; each line carries the store key of its product and holds the
        // quantity bought in `productStock`.
        PurchaseTransactionModel purchase;
        QString supplierKey; // in "Customers"
        Money received;
        QString paymentType;
    };

    // The sum of the lines' purchase prices times their quantities; a line whose price or
    // quantity does not read counts 0.
    static Money subtotal(const PurchaseTransactionModel& purchase);
    // The purchase price and the quantity of a line, when they read.
    static std::optional<Money> linePrice(const ProductModel& line);
    static std::optional<qint64> lineQuantity(const ProductModel& line);

    // The purchase with what the payment sets: the paid flag, the due, the change, the amount
    // paid, the payment type and the buyer.
    static PurchaseTransactionModel withPayment(PurchaseTransactionModel purchase, Money received,
                                                const QString& paymentType,
                                                const QString& sellerName);

    PurchaseStoring(RestClient& rest, const SignInState& state, StoreRoutines& routines);

    // Stores the purchase; gives it as stored, with its number and its store key. An earlier
    // try found stored with another payment fails with kEarlierStored, as a sale does, and
    // stored() gives what was stored.
    QCoro::Task<Result<PurchaseTransactionModel>> store(Request request);

    QString purchaseKey() const { return recordKey(); }
};

} // namespace tq
