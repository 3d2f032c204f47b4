/*
 * Supplies what is particular to a purchase to the booking steps inherited from TradeBooking: the
 * texts and keys of purchaseSide() and four functions handed over in the constructor. These apply
 * the payment, refuse a bad request, gather the lines by product and work out the change of one
 * product. boughtLines() needs a purchase that purchaseRefusal() let through, because it reads the
 * product list without testing that it is there. The functions keep no state of their own; prices
 * and quantities are read from the lines' texts by the static helpers, which give none for a text
 * they cannot use.
 */
#include "routine/purchase_storing.h"

#include "cloud/store_address.h"
#include "core/text.h"
#include "model/daily_transaction_model.h"
#include "routine/atomic_update.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

TradeSide purchaseSide()
{
    return {{u"Purchase Transition"_s, u"purchaseInvoiceCounter"_s, true,
             u"Impossible de relire %1 avant d’enregistrer l’achat (erreur %2)."_s, u"l’achat"_s,
             u"La session a changé : recommencez l’achat."_s},
            {u"le fournisseur"_s,
             u"Le fournisseur « %1 » n’existe plus : choisissez-en un autre."_s,
             u"Le dû de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant "
             u"d’acheter à crédit."_s,
             u"Le stock de « %1 » n’est pas un nombre entier (« %2 ») : corrigez-le avant "
             u"d’acheter."_s},
            u"Achat"_s,
            true,
            u"L’écriture de caisse de cet achat ne porte pas l’achat."_s,
            u"L’achat précédent a été enregistré, avec %1 payés en %2 : rien d’autre n’a été "
            u"enregistré."_s};
}

Error serialTaken(const QString& serial, const QString& product)
{
    return BookingBase::failure(u"SERIAL_TAKEN"_s,
                                u"Numéro de série déjà ajouté! « %1 » (%2)"_s.arg(serial, product));
}

Error serialCount(const QString& product)
{
    return BookingBase::failure(
        u"SERIAL_COUNT"_s,
        u"Le nombre de numéros de série de %1 doit être égal à la quantité"_s.arg(product));
}

// The units bought join the stock, each with its serial number for a serial product.
Result<ProductWrite> boughtChange(const TradeLine& line, const FreshProduct& fresh)
{
    // Numbers on either side make the product a serial one: with two stored, buying 3 units
    // without numbers compares 0 to 3 and is refused. With none stored and none given, the
    // quantity passes unchecked.
    const QStringList& stored = fresh.product.serialNumber;
    // Units of a serial product come with one number each, or stock and numbers drift.
    if ((!line.serials.isEmpty() || !stored.isEmpty()) && line.serials.size() != line.quantity)
        return serialCount(line.name);
    ProductWrite write{line.key, QString::number(fresh.stock + line.quantity), std::nullopt};
    if (!line.serials.isEmpty()) {
        // Numbers are compared by their duplicate key, while the refusal quotes the number as it
        // was entered. Repeats inside the purchase itself are caught earlier, in boughtLines().
        QSet<QString> storedKeys;
        for (const QString& serial : stored)
            storedKeys.insert(text::duplicateKey(serial));
        for (const QString& serial : line.serials) {
            if (storedKeys.contains(text::duplicateKey(serial)))
                return serialTaken(serial, line.name);
        }
        // The new numbers go after the stored ones, so the existing order is kept. Without new
        // numbers `serials` stays unset.
        write.serials = stored + line.serials;
    }
    return write;
}

std::optional<Error> purchaseRefusal(const TradeAsk<PurchaseTransactionModel>& ask)
{
    const PurchaseTransactionModel& purchase = ask.record;
    // A total below zero can come from a discount larger than the goods, hence the text; a total
    // of exactly zero passes.
    if (purchase.totalAmount < Money())
        return BookingBase::failure(u"INVALID_REQUEST"_s, u"Entrez une remise valide"_s);
    // The payment is applied here just to obtain the due, the change and the amount paid for the
    // size check below. This copy, with its empty seller name, is then dropped.
    const PurchaseTransactionModel paid =
        PurchaseStoring::withPayment(purchase, ask.received, ask.paymentType, QString());
    // This runs before the empty cart test, which works because subtotal() accepts a missing
    // product list and gives zero.
    if (const std::optional<Error> tooLarge =
            amountRefusal({PurchaseStoring::subtotal(paid), paid.totalAmount, paid.discountAmount,
                           paid.amountReceipt, paid.dueAmount, paid.returnAmount}))
        return tooLarge;
    if (const std::optional<Error> empty =
            emptyCartRefusal(!purchase.productList || purchase.productList->isEmpty()))
        return empty;
    for (const ProductModel& line : *purchase.productList) {
        if (const std::optional<Error> refusal =
                lineRefusal(line.storeKey, line.productName, PurchaseStoring::lineQuantity(line)))
            return refusal;
    }
    if (!StoreAddress::isValidSegment(ask.partyKey))
        return BookingBase::failure(u"INVALID_REQUEST"_s,
                                    u"Sélectioner ou ajouter le Fournisseur"_s);
    return std::nullopt;
}

// The lines put together by product, their serial numbers trimmed; a serial number may come
// once in the whole purchase.
Result<QList<TradeLine>> boughtLines(const PurchaseTransactionModel& purchase)
{
    QList<TradeLine> bought;
    for (const ProductModel& line : *purchase.productList) {
        QStringList serials; // trimmed, in the order of the lines
        for (const QString& serial : line.serialNumber) {
            const QString trimmed = serial.trimmed();
            if (!trimmed.isEmpty())
                serials.append(trimmed);
        }
        // Joining the lines first lets boughtChange() compare totals: lines of 2 and 3 units with
        // as many numbers become 5 units and 5 numbers. The fallback to 0 is for a quantity that
        // does not read, which purchaseRefusal() hands to lineRefusal() beforehand.
        addTradeLine(bought, line.storeKey, line.productName,
                     PurchaseStoring::lineQuantity(line).value_or(0), serials);
    }
    // One set spans the products, so the same number under two different products is refused too,
    // and the error names the later one.
    QSet<QString> seen;
    for (const TradeLine& b : bought) {
        for (const QString& serial : b.serials) {
            const QString key = text::duplicateKey(serial);
            if (seen.contains(key))
                return serialTaken(serial, b.name);
            seen.insert(key);
        }
    }
    return bought;
}

} // namespace

PurchaseStoring::PurchaseStoring(RestClient& rest, const SignInState& state,
                                 StoreRoutines& routines)
    // A purchase paid in full leaves the supplier alone.
    : TradeBooking(rest, state, routines, purchaseSide(),
                   {&withPayment, &purchaseRefusal, &boughtLines, &boughtChange, true})
{
}

std::optional<Money> PurchaseStoring::linePrice(const ProductModel& line)
{
    const QString price = line.productPurchasePrice.trimmed();
    if (text::isEmptyOrNull(price))
        return std::nullopt;
    std::optional<Money> amount = Money::parse(price, Money::Grammar::Stored);
    // Prices typed elsewhere may keep their group blanks or a decimal comma.
    if (!amount)
        amount = Money::parse(price, Money::Grammar::Typed);
    // A negative price gives none, as an unreadable one does, while a price of 0 is kept as a real
    // amount.
    if (!amount || *amount < Money())
        return std::nullopt;
    return amount;
}

std::optional<qint64> PurchaseStoring::lineQuantity(const ProductModel& line)
{
    // The digit test comes before the parse, so texts such as "-3" or "2.5" give none instead of a
    // number.
    if (!text::isDigits(line.productStock))
        return std::nullopt;
    return text::parseStoredWhole(line.productStock);
}

Money PurchaseStoring::subtotal(const PurchaseTransactionModel& purchase)
{
    Money sum;
    if (purchase.productList) {
        for (const ProductModel& line : *purchase.productList) {
            const std::optional<Money> price = linePrice(line);
            const std::optional<qint64> quantity = lineQuantity(line);
            // A price of 250 times 4 adds 1000. A product that overflows adds Money::tooLarge()
            // instead of nothing, so the line still weighs in the sum that purchaseRefusal()
            // passes to amountRefusal().
            if (price && quantity)
                sum += price->times(*quantity).value_or(Money::tooLarge());
        }
    }
    return sum;
}

PurchaseTransactionModel PurchaseStoring::withPayment(PurchaseTransactionModel purchase,
                                                      Money received, const QString& paymentType,
                                                      const QString& sellerName)
{
    return withTradePayment(std::move(purchase), received, paymentType, sellerName);
}

QCoro::Task<Result<PurchaseTransactionModel>> PurchaseStoring::store(Request request)
{
    // This is a plain function returning the task of storeTrade(), so `request` is gone once it
    // returns. What is passed on must therefore own its values; a reference into `request` held by
    // the task would dangle.
    return storeTrade(
        {std::move(request.purchase), request.supplierKey, request.received, request.paymentType});
}

} // namespace tq
