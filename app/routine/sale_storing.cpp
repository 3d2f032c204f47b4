/*
 * Turns a sale into the pieces a trade booking needs: the stored names and texts, the refusal
 * check, the lines sold and the change each product undergoes. The constructor hands these to
 * TradeBooking as plain functions and store() passes the request to storeTrade(), so no request is
 * sent from here. The functions share no state and work from their arguments alone. soldLines()
 * dereferences the cart unchecked, so it may run only on a sale that saleRefusal() has let
 * through.
 */
#include "routine/sale_storing.h"

#include "cloud/store_address.h"
#include "model/daily_transaction_model.h"
#include "routine/atomic_update.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The values fill TradeSide by position, so their order has to follow its fields. A reworded text
// must keep its %1 and %2, which stand for values put in later.
TradeSide saleSide()
{
    return {{u"Sales Transition"_s, u"saleInvoiceCounter"_s, true,
             u"Impossible de relire %1 avant d’enregistrer la vente (erreur %2)."_s, u"la vente"_s,
             u"La session a changé : recommencez la vente."_s},
            {u"le client"_s, u"Le client « %1 » n’existe plus : choisissez-en un autre."_s,
             u"Le dû de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant de vendre "
             u"à crédit."_s,
             u"Le stock de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant de "
             u"vendre."_s},
            u"Vente"_s,
            false,
            u"L’écriture de caisse de cette vente ne porte pas la vente."_s,
            u"La vente précédente a été enregistrée, avec %1 reçus en %2 : rien d’autre n’a été "
            u"enregistré."_s};
}

// A line's amount as stored (text or number); one that does not read counts as 0.
Money amountOf(const QJsonValue& value)
{
    return Money::fromJson(value).value_or(Money());
}

// A line with no name, or an empty one, is called by its product id, which may be stored as text
// or as a number: the number 12 gives "12".
QString lineName(const AddToCartModel& line)
{
    if (line.product_name && !line.product_name->isEmpty())
        return *line.product_name;
    return line.product_id.isString() ? line.product_id.toString()
                                      : QString::number(line.product_id.toDouble());
}

// The first refusal found is the one given; nullopt lets the sale go on. The cart test has to stay
// first, because the loop over the lines dereferences productList.
std::optional<Error> saleRefusal(const TradeAsk<SaleTransactionModel>& ask)
{
    const SaleTransactionModel& sale = ask.record;
    if (const std::optional<Error> empty =
            emptyCartRefusal(!sale.productList || sale.productList->isEmpty()))
        return empty;
    // No figure the sale would store may lie beyond what an amount can be.
    const SaleTransactionModel paid =
        SaleStoring::withPayment(sale, ask.received, ask.paymentType, QString());
    // The figures come from a copy priced as the stored sale will be, with no seller name since
    // only amounts matter here. A line cost that overflows becomes Money::tooLarge() in
    // withPayment() and reaches this check through lossProfit.
    if (const std::optional<Error> tooLarge =
            amountRefusal({SaleStoring::subtotal(paid), paid.totalAmount, paid.vat,
                           paid.serviceCharge, paid.discountAmount, paid.amountReceipt,
                           paid.dueAmount, paid.returnAmount, paid.lossProfit}))
        return tooLarge;
    for (const AddToCartModel& line : *sale.productList) {
        if (const std::optional<Error> refusal =
                lineRefusal(line.storeKey, lineName(line), line.quantity))
            return refusal;
    }
    // An empty key is let through for the walk-in customer. Any other key must be able to serve as
    // one segment of a store address.
    if (!ask.partyKey.isEmpty() && !StoreAddress::isValidSegment(ask.partyKey))
        return BookingBase::failure(u"INVALID_REQUEST"_s, u"Ce client est introuvable."_s);
    return std::nullopt;
}

// A line without serial numbers passes an empty list on, which soldChange() takes as a reason to
// leave the product's own list alone.
Result<QList<TradeLine>> soldLines(const SaleTransactionModel& sale)
{
    QList<TradeLine> sold;
    for (const AddToCartModel& line : *sale.productList) {
        QStringList serials;
        if (line.serialNumber) {
            for (const QJsonValue& serial : *line.serialNumber)
                serials.append(serial.toString());
        }
        addTradeLine(sold, line.storeKey, lineName(line), line.quantity, serials);
    }
    return sold;
}

// The sold units leave the stock, and a serial number sold leaves the product's list.
Result<ProductWrite> soldChange(const TradeLine& line, const FreshProduct& fresh)
{
    // The new stock is written as text: 10 in stock and 3 sold gives "7". The serials stay unset
    // unless this line sells some.
    ProductWrite write{line.key, QString::number(fresh.stock - line.quantity), std::nullopt};
    if (!line.serials.isEmpty()) {
        QStringList left = fresh.product.serialNumber;
        // Each serial sold takes out one match. With A and B in stock, a line selling A twice
        // finds it the first time and is refused at the second.
        for (const QString& serial : line.serials) {
            if (!left.removeOne(serial))
                return BookingBase::failure(
                    u"SERIAL_SOLD"_s,
                    u"Le numéro de série « %1 » de « %2 » n’est plus en stock (vendu "
                    u"entre-temps ?) : retirez-le du panier."_s.arg(serial, line.name));
        }
        write.serials = left;
    }
    return write;
}

} // namespace

SaleStoring::SaleStoring(RestClient& rest, const SignInState& state, StoreRoutines& routines)
    // The customer is read even when nothing is due: a sale never bears a removed customer.
    : TradeBooking(rest, state, routines, saleSide(),
                   {&withPayment, &saleRefusal, &soldLines, &soldChange, false})
{
}

// A sale without a cart sums to a default Money, so withPayment() can call this without a test of
// its own.
Money SaleStoring::subtotal(const SaleTransactionModel& sale)
{
    Money sum;
    if (sale.productList) {
        for (const AddToCartModel& line : *sale.productList)
            sum += line.lineTotal();
    }
    return sum;
}

// Works on its own copy and returns it. Two units sold at 500 and bought at 300, with a discount
// of 100, give a quantity of 2 and a profit of 1000 - 600 - 100 = 300. The amount received plays
// no part in those two figures.
SaleTransactionModel SaleStoring::withPayment(SaleTransactionModel sale, Money received,
                                              const QString& paymentType, const QString& sellerName)
{
    sale = withTradePayment(std::move(sale), received, paymentType, sellerName);

    qint64 quantity = 0;
    Money cost;
    if (sale.productList) {
        for (const AddToCartModel& line : *sale.productList) {
            quantity += line.quantity;
            // A cost too large to hold must not fall back to zero, which would show the line as
            // pure profit.
            cost += amountOf(line.productPurchasePrice)
                        .times(line.quantity)
                        .value_or(Money::tooLarge());
        }
    }
    sale.totalQuantity = quantity;
    // VAT and the service charge are not the shop's margin.
    sale.lossProfit = subtotal(sale) - cost - sale.discountAmount;
    return sale;
}

QCoro::Task<Result<SaleTransactionModel>> SaleStoring::store(Request request)
{
    return storeTrade(
        {std::move(request.sale), request.customerKey, request.received, request.paymentType});
}

} // namespace tq
