#include "routine/sale_storing.h"

#include "cloud/store_address.h"
#include "model/daily_transaction_model.h"
#include "routine/atomic_update.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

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

QString lineName(const AddToCartModel& line)
{
    if (line.product_name && !line.product_name->isEmpty())
        return *line.product_name;
    return line.product_id.isString() ? line.product_id.toString()
                                      : QString::number(line.product_id.toDouble());
}

// The sold units leave the stock, and a serial number sold leaves the product's list.
Result<ProductWrite> soldChange(const TradeLine& line, const FreshProduct& fresh)
{
    ProductWrite write{line.key, QString::number(fresh.stock - line.quantity), std::nullopt};
    if (!line.serials.isEmpty()) {
        QStringList left = fresh.product.serialNumber;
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
    : TradeBooking(rest, state, routines, saleSide())
{
}

Money SaleStoring::subtotal(const SaleTransactionModel& sale)
{
    Money sum;
    if (sale.productList) {
        for (const AddToCartModel& line : *sale.productList)
            sum += line.lineTotal();
    }
    return sum;
}

SaleTransactionModel SaleStoring::withPayment(SaleTransactionModel sale, Money received,
                                              const QString& paymentType, const QString& sellerName)
{
    sale = withTradePayment(std::move(sale), received, paymentType, sellerName);

    qint64 quantity = 0;
    Money cost;
    if (sale.productList) {
        for (const AddToCartModel& line : *sale.productList) {
            quantity += line.quantity;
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

QCoro::Task<Result<TradeWrites>> SaleStoring::readFresh(Request request, Money due)
{
    QList<TradeLine> sold;
    for (const AddToCartModel& line : *request.sale.productList) {
        QStringList serials;
        if (line.serialNumber) {
            for (const QJsonValue& serial : *line.serialNumber)
                serials.append(serial.toString());
        }
        addTradeLine(sold, line.storeKey, lineName(line), line.quantity, serials);
    }
    // The customer is read even when nothing is due: a sale never bears a removed customer.
    const TradeParty customer{request.customerKey, request.sale.customerName,
                              !request.customerKey.isEmpty()};
    return readTrade(sold, &soldChange, customer, due, texts());
}

bool SaleStoring::isStoredBy(const SaleTransactionModel& sale, const Request& request)
{
    return isSameTrade(sale, request.sale, request.received, request.paymentType);
}

QCoro::Task<Result<SaleTransactionModel>> SaleStoring::attempt(Request request)
{
    // What the store holds may refuse the sale: before a number is taken for it.
    const PaymentSplit paid = splitPayment(request.sale.totalAmount, request.received);
    const Result<TradeWrites> read = co_await readFresh(request, paid.due);
    if (!read)
        co_return read.error();
    const SaleTransactionModel sale =
        withPayment(request.sale, request.received, request.paymentType, sellerName());
    QCoro::Task<Result<SaleTransactionModel>> sending = sendTrade(sale, read.value());
    const Result<SaleTransactionModel> sent = co_await sending;
    co_return sent;
}

QCoro::Task<Result<SaleTransactionModel>> SaleStoring::store(Request request)
{
    const auto matches = [request](const SaleTransactionModel& sale) {
        return isStoredBy(sale, request);
    };
    if (const std::optional<Result<SaleTransactionModel>> known = settled(matches))
        co_return *known;
    if (const std::optional<Error> shop = checkShop())
        co_return *shop;
    if (const std::optional<Error> refusal = paymentRefusal(request.sale, request.received))
        co_return *refusal;
    if (!request.sale.productList || request.sale.productList->isEmpty())
        co_return failure(u"INVALID_REQUEST"_s, u"Veuillez d'abord ajouter un produit"_s);
    // No figure the sale would store may lie beyond what an amount can be.
    const SaleTransactionModel paidSale =
        withPayment(request.sale, request.received, request.paymentType, QString());
    for (const Money amount :
         {subtotal(paidSale), paidSale.totalAmount, paidSale.vat, paidSale.serviceCharge,
          paidSale.discountAmount, paidSale.amountReceipt, paidSale.dueAmount,
          paidSale.returnAmount, paidSale.lossProfit}) {
        if (amount.isTooLarge())
            co_return failure(u"AMOUNT_TOO_LARGE"_s, Money::tooLargeMessage());
    }
    for (const AddToCartModel& line : *request.sale.productList) {
        if (!StoreAddress::isValidSegment(line.storeKey))
            co_return failure(
                u"INVALID_REQUEST"_s,
                u"Le produit « %1 » est introuvable : retirez-le du panier."_s.arg(lineName(line)));
        if (line.quantity < 1)
            co_return failure(u"INVALID_REQUEST"_s,
                              u"La quantité de « %1 » n’est pas valide."_s.arg(lineName(line)));
    }
    if (!request.customerKey.isEmpty() && !StoreAddress::isValidSegment(request.customerKey))
        co_return failure(u"INVALID_REQUEST"_s, u"Ce client est introuvable."_s);

    QCoro::Task<Result<SaleTransactionModel>> booking =
        book(matches, [this, request] { return attempt(request); });
    const Result<SaleTransactionModel> done = co_await booking;
    co_return done;
}

} // namespace tq
