/*
 * Turns stored JSON into sale, purchase and due payment records and back. Each read refuses a
 * value that is not an object, then takes its keys one after another through a RecordReader, which
 * keeps the first failure until finish() gives either the record or that error. Product lines go
 * through one shared loop that stops at the first bad line. Recurring texts pass through
 * TextPool::share, which pools them only while a scope is alive. On the way out, toFields() sets
 * the key order and toJson() builds its object from that.
 */
#include "model/transaction_model.h"

#include "model/text_pool.h"

using namespace Qt::StringLiterals;

namespace tq {

using recordjson::optionalValue;
using recordjson::RecordReader;

namespace {

const QString kSale = u"Vente"_s;
const QString kPurchase = u"Achat"_s;
const QString kDue = u"Paiement de dû"_s;

// The stored "productList" of `count` lines: none when absent; each line is read by
// `readLine`, and the first line that fails fails the record.
template <typename T, typename ReadLine>
std::optional<QList<T>> readLines(RecordReader& r, qsizetype count, ReadLine readLine)
{
    QList<T> lines;
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        std::optional<Result<T>> line = readLine(r, i);
        if (line && !*line)
            r.fail(u"la ligne %1 de « productList » est illisible (%2)"_s.arg(
                QString::number(i + 1), line->error().message));
        // This also catches a failure left by an earlier key, in which case the loop ends after
        // one line. It must come before the append, which dereferences `line` and takes its value.
        if (!r.ok())
            return std::nullopt;
        lines.append(std::move(*line).value());
    }
    return lines;
}

// Each line is the JSON text of a cart line, not a nested map; `texts`, when given, holds
// them in place of the stored list.
std::optional<QList<AddToCartModel>> saleLines(RecordReader& r, const QList<QByteArray>* texts)
{
    // The record's own list decides whether there are lines at all: when it is absent, `texts` is
    // ignored. When both are there, the count comes from `texts`, since the stored list is empty
    // then.
    const std::optional<QJsonArray> stored = r.optionalList(u"productList"_s);
    if (!stored)
        return std::nullopt;
    if (texts)
        return readLines<AddToCartModel>(
            r, texts->size(),
            [texts](RecordReader&, qsizetype i) -> std::optional<Result<AddToCartModel>> {
                return AddToCartModel::fromUtf8(texts->at(i));
            });
    return readLines<AddToCartModel>(
        r, stored->size(),
        [&stored](RecordReader& r, qsizetype i) -> std::optional<Result<AddToCartModel>> {
            const QJsonValue text = stored->at(i);
            // Failing here and returning nothing keeps this message as it is, instead of wrapping
            // it in the one readLines gives for an unreadable line.
            if (!text.isString()) {
                r.fail(u"la ligne %1 de « productList » doit être un texte."_s.arg(i + 1));
                return std::nullopt;
            }
            return AddToCartModel::fromJson(text.toString());
        });
}

std::optional<QList<ProductModel>> purchaseLines(RecordReader& r)
{
    const std::optional<QJsonArray> stored = r.optionalList(u"productList"_s);
    if (!stored)
        return std::nullopt;
    return readLines<ProductModel>(
        r, stored->size(),
        [&stored](RecordReader&, qsizetype i) -> std::optional<Result<ProductModel>> {
            return ProductModel::fromJson(stored->at(i));
        });
}

template <typename T> QJsonValue linesValue(const std::optional<QList<T>>& lines)
{
    // No list and an empty list stay distinct: the first is written as null, the second as [].
    if (!lines)
        return QJsonValue();
    QJsonArray stored;
    for (const T& line : *lines)
        stored.append(line.toJson());
    return stored;
}

} // namespace

namespace {

// Serves both fromJson overloads; a null `lineTexts` takes the lines from the record itself. The
// order of the reads decides which error is reported: with both customerName and totalAmount
// missing, the message is about customerName.
Result<SaleTransactionModel> readSale(const QJsonValue& json, const QList<QByteArray>* lineTexts)
{
    if (!json.isObject())
        return recordjson::notARecord(kSale);
    RecordReader r(json.toObject(), kSale);
    SaleTransactionModel sale;
    sale.customerName = TextPool::share(r.requiredText(u"customerName"_s));
    // textForm() takes a value of another kind too, so a phone stored as the number 1234 reads as
    // "1234", and an absent one as the text "null".
    sale.customerPhone = TextPool::share(r.textForm(u"customerPhone"_s));
    sale.customerType = TextPool::share(r.textForm(u"customerType"_s));
    sale.invoiceNumber = r.textForm(u"invoiceNumber"_s);
    sale.purchaseDate = r.textForm(u"purchaseDate"_s);
    sale.totalAmount = r.amount(u"totalAmount"_s);
    // The receipt, the service charge and the VAT may be missing and then count as 0; an absent
    // total, due, return, discount or profit fails the sale.
    sale.amountReceipt = r.amountOrZero(u"amountReceipt"_s);
    sale.dueAmount = r.amount(u"dueAmount"_s);
    sale.returnAmount = r.amount(u"returnAmount"_s);
    sale.serviceCharge = r.amountOrZero(u"serviceCharge"_s);
    sale.vat = r.amountOrZero(u"vat"_s);
    sale.discountAmount = r.amount(u"discountAmount"_s);
    sale.lossProfit = r.amount(u"lossProfit"_s);
    sale.totalQuantity = r.optionalWhole(u"totalQuantity"_s);
    sale.isPaid = r.optionalFlag(u"isPaid"_s);
    sale.paymentType = TextPool::share(r.textForm(u"paymentType"_s));
    sale.productList = saleLines(r, lineTexts);
    sale.sellerName = TextPool::share(r.optionalText(u"sellerName"_s));
    // A failed read does not return early: the reads after it give defaults, and finish() drops
    // the half-filled sale in favour of the error. It also checks "time", whose value is not kept.
    return r.finish(std::move(sale));
}

} // namespace

Result<SaleTransactionModel> SaleTransactionModel::fromJson(const QJsonValue& json)
{
    return readSale(json, nullptr);
}

Result<SaleTransactionModel> SaleTransactionModel::fromJson(const QJsonValue& json,
                                                            const QList<QByteArray>& lineTexts)
{
    return readSale(json, &lineTexts);
}

// This is the stored key order, not the order of the reads, so a new key has to be placed by it.
// "time" is taken afresh, so two calls on the same sale can differ there.
JsonFields SaleTransactionModel::toFields() const
{
    return {
        {u"customerName"_s, customerName},
        {u"customerPhone"_s, customerPhone},
        {u"customerType"_s, customerType},
        {u"invoiceNumber"_s, invoiceNumber},
        {u"purchaseDate"_s, purchaseDate},
        {u"discountAmount"_s, discountAmount.toJson()},
        {u"vat"_s, vat.toJson()},
        {u"serviceCharge"_s, serviceCharge.toJson()},
        {u"totalAmount"_s, totalAmount.toJson()},
        {u"amountReceipt"_s, amountReceipt.toJson()},
        {u"dueAmount"_s, dueAmount.toJson()},
        {u"returnAmount"_s, returnAmount.toJson()},
        {u"lossProfit"_s, lossProfit.toJson()},
        {u"totalQuantity"_s, optionalValue(totalQuantity)},
        {u"sellerName"_s, optionalValue(sellerName)},
        {u"isPaid"_s, optionalValue(isPaid)},
        {u"paymentType"_s, paymentType},
        {u"productList"_s, linesValue(productList)},
        recordjson::timeField(),
    };
}

QJsonObject SaleTransactionModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<PurchaseTransactionModel> PurchaseTransactionModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kPurchase);
    RecordReader r(json.toObject(), kPurchase);
    PurchaseTransactionModel purchase;
    purchase.customerName = TextPool::share(r.requiredText(u"customerName"_s));
    purchase.customerPhone = TextPool::share(r.textForm(u"customerPhone"_s));
    purchase.customerType = TextPool::share(r.textForm(u"customerType"_s));
    purchase.invoiceNumber = r.textForm(u"invoiceNumber"_s);
    purchase.purchaseDate = r.textForm(u"purchaseDate"_s);
    purchase.totalAmount = r.amount(u"totalAmount"_s);
    purchase.amountReceipt = r.amountOrZero(u"amountReceipt"_s);
    purchase.dueAmount = r.amount(u"dueAmount"_s);
    purchase.returnAmount = r.amount(u"returnAmount"_s);
    purchase.discountAmount = r.amount(u"discountAmount"_s);
    purchase.isPaid = r.optionalFlag(u"isPaid"_s);
    purchase.paymentType = TextPool::share(r.textForm(u"paymentType"_s));
    purchase.productList = purchaseLines(r);
    // Unlike a sale, where an absent seller stays absent, a purchase takes the text form: a
    // missing seller reads as the text "null".
    purchase.sellerName = TextPool::share(r.textForm(u"sellerName"_s));
    return r.finish(std::move(purchase));
}

JsonFields PurchaseTransactionModel::toFields() const
{
    return {
        {u"customerName"_s, customerName},
        {u"customerPhone"_s, customerPhone},
        {u"customerType"_s, customerType},
        {u"invoiceNumber"_s, invoiceNumber},
        {u"purchaseDate"_s, purchaseDate},
        {u"discountAmount"_s, discountAmount.toJson()},
        {u"totalAmount"_s, totalAmount.toJson()},
        {u"amountReceipt"_s, amountReceipt.toJson()},
        {u"dueAmount"_s, dueAmount.toJson()},
        {u"returnAmount"_s, returnAmount.toJson()},
        {u"sellerName"_s, sellerName},
        {u"isPaid"_s, optionalValue(isPaid)},
        {u"paymentType"_s, paymentType},
        {u"productList"_s, linesValue(productList)},
        recordjson::timeField(),
    };
}

QJsonObject PurchaseTransactionModel::toJson() const
{
    return recordjson::toObject(toFields());
}

// A due payment carries no product lines. Its three amounts are required: a record without
// totalDue fails instead of reading as a due of 0.
Result<DueTransactionModel> DueTransactionModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kDue);
    RecordReader r(json.toObject(), kDue);
    DueTransactionModel due;
    due.customerName = TextPool::share(r.requiredText(u"customerName"_s));
    due.customerPhone = TextPool::share(r.textForm(u"customerPhone"_s));
    due.customerType = TextPool::share(r.textForm(u"customerType"_s));
    due.invoiceNumber = r.textForm(u"invoiceNumber"_s);
    due.purchaseDate = r.textForm(u"purchaseDate"_s);
    due.totalDue = r.amount(u"totalDue"_s);
    due.dueAmountAfterPay = r.amount(u"dueAmountAfterPay"_s);
    due.payDueAmount = r.amount(u"payDueAmount"_s);
    due.isPaid = r.optionalFlag(u"isPaid"_s);
    due.paymentType = TextPool::share(r.textForm(u"paymentType"_s));
    due.sellerName = TextPool::share(r.textForm(u"sellerName"_s));
    return r.finish(std::move(due));
}

// sellerName stands between totalDue and dueAmountAfterPay here, while in the sale and purchase
// records it follows the amounts.
JsonFields DueTransactionModel::toFields() const
{
    return {
        {u"customerName"_s, customerName},
        {u"customerPhone"_s, customerPhone},
        {u"customerType"_s, customerType},
        {u"invoiceNumber"_s, invoiceNumber},
        {u"purchaseDate"_s, purchaseDate},
        {u"totalDue"_s, totalDue.toJson()},
        {u"sellerName"_s, sellerName},
        {u"dueAmountAfterPay"_s, dueAmountAfterPay.toJson()},
        {u"payDueAmount"_s, payDueAmount.toJson()},
        {u"isPaid"_s, optionalValue(isPaid)},
        {u"paymentType"_s, paymentType},
        recordjson::timeField(),
    };
}

QJsonObject DueTransactionModel::toJson() const
{
    return recordjson::toObject(toFields());
}

} // namespace tq
