/*
 * Reads and writes the catalogue's records: products, categories, brands and units. For products
 * and categories, a table pairs each JSON key with a pointer to its member, and both fromJson()
 * and toFields() walk that table, so reading and writing can't drift apart. A RecordReader
 * collects the values and keeps the first error until finish(); toJson() turns the field list,
 * which ends with the current time, into an object.
 */
#include "model/product_model.h"

#include "model/text_pool.h"

using namespace Qt::StringLiterals;

namespace tq {

using recordjson::RecordReader;

namespace {

// These names open the error messages, as in "Produit illisible : la valeur « productName »
// manque."
const QString kProduct = u"Produit"_s;
const QString kCategory = u"Catégorie"_s;
const QString kBrand = u"Marque"_s;
const QString kUnit = u"Unité"_s;

using ProductText = QString ProductModel::*;

// The product's texts after its name, in their stored order; each reads as its text form, so a
// stock stored as the number 12 reads as "12".
const QList<QPair<QString, ProductText>>& productTexts()
{
    // A new text member needs one row here to be both read and written. A row's place decides
    // where the field stands in toFields(), and so in any text made in field order.
    static const QList<QPair<QString, ProductText>> texts = {
        {u"productCategory"_s, &ProductModel::productCategory},
        {u"size"_s, &ProductModel::size},
        {u"color"_s, &ProductModel::color},
        {u"weight"_s, &ProductModel::weight},
        {u"capacity"_s, &ProductModel::capacity},
        {u"type"_s, &ProductModel::type},
        {u"warranty"_s, &ProductModel::warranty},
        {u"brandName"_s, &ProductModel::brandName},
        {u"productCode"_s, &ProductModel::productCode},
        {u"productStock"_s, &ProductModel::productStock},
        {u"productUnit"_s, &ProductModel::productUnit},
        {u"productSalePrice"_s, &ProductModel::productSalePrice},
        {u"productPurchasePrice"_s, &ProductModel::productPurchasePrice},
        {u"productDiscount"_s, &ProductModel::productDiscount},
        {u"productWholeSalePrice"_s, &ProductModel::productWholeSalePrice},
        {u"productDealerPrice"_s, &ProductModel::productDealerPrice},
        {u"productManufacturer"_s, &ProductModel::productManufacturer},
        {u"productPicture"_s, &ProductModel::productPicture},
    };
    return texts;
}

using Variation = bool CategoryModel::*;

// The category's flags in their stored order, which is not the order of the fields.
const QList<QPair<QString, Variation>>& variations()
{
    // The keys carry a prefix that the members lack: "variationSize" fills size. A row with the
    // wrong member would still compile, since all six are bool.
    static const QList<QPair<QString, Variation>> flags = {
        {u"variationSize"_s, &CategoryModel::size},
        {u"variationColor"_s, &CategoryModel::color},
        {u"variationCapacity"_s, &CategoryModel::capacity},
        {u"variationType"_s, &CategoryModel::type},
        {u"variationWeight"_s, &CategoryModel::weight},
        {u"variationWarranty"_s, &CategoryModel::warranty},
    };
    return flags;
}

} // namespace

Result<ProductModel> ProductModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kProduct);
    RecordReader r(json.toObject(), kProduct);
    ProductModel product;
    // Purchases repeat their products whole, and products share their categories, brands,
    // units and prices.
    product.productName = TextPool::share(r.requiredText(u"productName"_s));
    // These reads can't fail on a value's kind: a missing or null key gives the text "null", not
    // an empty one. Only the name above and the serial numbers below can make the product
    // unreadable here.
    for (const auto& [key, member] : productTexts())
        product.*member = TextPool::share(r.textForm(key));
    // Serial numbers may be missing, which gives an empty list, but one element that is not a text
    // refuses the whole product.
    product.serialNumber = r.textList(u"serialNumber"_s);
    return r.finish(std::move(product));
}

JsonFields ProductModel::toFields() const
{
    // The name comes first, then the 18 texts of the table, the serial numbers and the time: 21
    // fields. storeKey is not among them.
    JsonFields fields = {{u"productName"_s, productName}};
    for (const auto& [key, member] : productTexts())
        fields.append({key, this->*member});
    fields.append({u"serialNumber"_s, QJsonArray::fromStringList(serialNumber)});
    fields.append(recordjson::timeField());
    return fields;
}

QJsonObject ProductModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<CategoryModel> CategoryModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kCategory);
    RecordReader r(json.toObject(), kCategory);
    CategoryModel category;
    category.categoryName = r.requiredText(u"categoryName"_s);
    // Each flag must be there as a real JSON boolean. A missing one is an error, not false, and so
    // is the text "true".
    for (const auto& [key, member] : variations())
        category.*member = r.requiredFlag(key);
    return r.finish(std::move(category));
}

JsonFields CategoryModel::toFields() const
{
    JsonFields fields = {{u"categoryName"_s, categoryName}};
    for (const auto& [key, member] : variations())
        fields.append({key, this->*member});
    fields.append(recordjson::timeField());
    return fields;
}

QJsonObject CategoryModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<BrandsModel> BrandsModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kBrand);
    RecordReader r(json.toObject(), kBrand);
    BrandsModel brand;
    // Must be a text, though an empty one passes; a brand stored as a number is refused, unlike a
    // unit below.
    brand.brandName = r.requiredText(u"brandName"_s);
    return r.finish(std::move(brand));
}

JsonFields BrandsModel::toFields() const
{
    return {{u"brandName"_s, brandName}, recordjson::timeField()};
}

QJsonObject BrandsModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<UnitModel> UnitModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kUnit);
    RecordReader r(json.toObject(), kUnit);
    UnitModel unit;
    // Takes any kind of value, so a unit stored as the number 12 reads as "12" and a missing one
    // as "null".
    unit.unitName = r.textForm(u"unitName"_s);
    return r.finish(std::move(unit));
}

JsonFields UnitModel::toFields() const
{
    return {{u"unitName"_s, unitName}, recordjson::timeField()};
}

QJsonObject UnitModel::toJson() const
{
    return recordjson::toObject(toFields());
}

} // namespace tq
