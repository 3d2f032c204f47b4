/*
 * Converts a cart line between its stored JSON and its fields, and computes its amounts. Text is
 * parsed by fromUtf8(), which hands the object to fromMap(); the reader's finish() then decides
 * between the line and an error. Both outputs start from toFields(), so a new key has to be added
 * there and in fromMap().
 */
#include "model/add_to_cart_model.h"

#include "model/text_pool.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kLine = u"Ligne de vente"_s;

} // namespace

Result<AddToCartModel> AddToCartModel::fromMap(const QJsonObject& map)
{
    recordjson::RecordReader r(map, kLine);
    AddToCartModel line;
    // What names the product and its prices recurs from sale to sale; no value keeps the
    // line's decoded form alive.
    line.uuid = r.anyApart(u"uuid"_s);
    line.product_id = r.sharedAny(u"product_id"_s);
    line.product_name = TextPool::share(r.optionalText(u"product_name"_s));
    line.unit_price = r.sharedAny(u"unit_price"_s);
    line.sub_total = r.sharedAny(u"sub_total"_s);
    line.productPurchasePrice = r.sharedAny(u"productPurchasePrice"_s);
    line.unique_check = r.anyApart(u"unique_check"_s);
    line.quantity = r.requiredWhole(u"quantity"_s);
    line.product_details = r.sharedAny(u"product_details"_s);
    line.product_brand_name = r.sharedAny(u"product_brand_name"_s);
    line.item_cart_index = r.requiredWhole(u"item_cart_index"_s);
    line.stock = r.optionalWhole(u"stock"_s);
    line.serialNumber = r.sharedOptionalList(u"serialNumber"_s);
    return r.finish(std::move(line));
}

Result<AddToCartModel> AddToCartModel::fromJson(const QString& text)
{
    // The temporary bytes live until the call returns, long enough for the view passed on.
    return fromUtf8(text.toUtf8());
}

Result<AddToCartModel> AddToCartModel::fromUtf8(QByteArrayView text)
{
    QJsonParseError error;
    // Read in place: the text outlives the document, whose values are copied out of it.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    // Text that parses but holds an array, such as [1], is refused like broken or empty text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return recordjson::notARecord(kLine);
    return fromMap(document.object());
}

JsonFields AddToCartModel::toFields() const
{
    return {
        {u"uuid"_s, uuid},
        {u"product_id"_s, product_id},
        {u"product_name"_s, recordjson::optionalValue(product_name)},
        {u"product_brand_name"_s, product_brand_name},
        {u"unit_price"_s, unit_price},
        {u"sub_total"_s, sub_total},
        {u"unique_check"_s, unique_check},
        {u"quantity"_s, quantity},
        {u"item_cart_index"_s, item_cart_index},
        {u"stock"_s, recordjson::optionalValue(stock)},
        {u"productPurchasePrice"_s, productPurchasePrice},
        {u"product_details"_s, product_details},
        {u"serialNumber"_s, recordjson::optionalValue(serialNumber)},
    };
}

QJsonObject AddToCartModel::toMap() const
{
    // QJsonObject sorts its keys, so the stored order is lost here; toJson() goes from the fields
    // to text directly to keep it.
    return recordjson::toObject(toFields());
}

QString AddToCartModel::toJson() const
{
    return recordjson::toOrderedText(toFields());
}

Money AddToCartModel::unitPrice() const
{
    // Reads sub_total, the price at the sale's level, and not unit_price.
    return Money::fromJson(sub_total).value_or(Money());
}

Money AddToCartModel::lineTotal() const
{
    // A sub_total of 1500 and a quantity of 3 give 4500; a product that overflows gives the
    // tooLarge() amount instead of an error.
    return unitPrice().times(quantity).value_or(Money::tooLarge());
}

} // namespace tq
