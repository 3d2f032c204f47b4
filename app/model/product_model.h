#pragma once

#include "core/result.h"
#include "model/record_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace tq {

// A product of the catalogue, and a line of a purchase, where `productStock` is the quantity
// bought. Prices and stock are texts as typed; screens convert them when they compute.
// Forms build it with designated initialisers; `storeKey`, like that of every record, has a
// default of its own so that they may leave it out without a warning.
class ProductModel final {
public:
    QString productName;
    QString productCategory;
    // The variation values that the product's category asks for.
    QString size;
    QString color;
    QString weight;
    QString capacity;
    QString type;
    QString warranty; // a number and a unit word
    QString brandName;
    QString productCode; // the natural key of a product
    QString productStock;
    QString productUnit;
    QString productSalePrice;
    QString productPurchasePrice;
    QString productDiscount;
    QString productWholeSalePrice;
    QString productDealerPrice;
    QString productManufacturer;
    QString productPicture;
    QStringList serialNumber; // the serial numbers in stock
    QString storeKey{};       // the key in its collection, set by the reads; never written

    static Result<ProductModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const ProductModel&) const = default;
};

// A product category, with the variations that the products of the category show.
class CategoryModel final {
public:
    QString categoryName;
    bool size = false;
    bool color = false;
    bool weight = false;
    bool capacity = false;
    bool type = false;
    bool warranty = false;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<CategoryModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const CategoryModel&) const = default;
};

class BrandsModel final {
public:
    QString brandName;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<BrandsModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const BrandsModel&) const = default;
};

class UnitModel final {
public:
    QString unitName;
    QString storeKey{}; // the key in its collection, set by the reads; never written

    static Result<UnitModel> fromJson(const QJsonValue& json);
    JsonFields toFields() const;
    QJsonObject toJson() const;

    bool operator==(const UnitModel&) const = default;
};

} // namespace tq

// Moved as bytes: a list of years of records grows, or takes one in its middle, by moving its
// memory, not record by record. Right while every member is a Qt implicitly shared type, a
// number or an optional of those; a member that points into its own object (std::string,
// std::map) would make it wrong.
Q_DECLARE_TYPEINFO(tq::ProductModel, Q_RELOCATABLE_TYPE);
