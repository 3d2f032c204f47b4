#pragma once

#include "core/result.h"
#include "model/product_model.h"
#include "model/record_json.h"
#include "repository/collection_read.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tq {

// What the edit form changed in one stored product: only the keys it edits, never the stock,
// and the serial numbers as additions and removals, so that what a sale did meanwhile stays.
struct ProductEdit {
    QString storeKey;
    JsonFields fields;          // product keys with their new values
    QStringList addedSerials;   // in the order typed
    QStringList removedSerials; // as they stood in the list the form opened with
};

// Reads the catalogue of the node in use: "Products", "Categories", "Brands" and "Units", and
// writes new entries and product edits. Each add reads its collection again just before it
// writes, so that a name stored meanwhile by another till is refused too.
class ProductRepo final {
public:
    ProductRepo(RestClient& rest, const SignInState& state);

    QCoro::Task<Result<RecordList<ProductModel>>> getAllProduct();
    QCoro::Task<Result<RecordList<CategoryModel>>> getAllCategory();
    QCoro::Task<Result<RecordList<BrandsModel>>> getAllBrands();
    QCoro::Task<Result<RecordList<UnitModel>>> getAllUnits();

    // Each gives the new record's store key. A name or product code whose duplicate key a
    // stored record has is refused (see isDuplicateName(), isDuplicateCode()).
    QCoro::Task<Result<QString>> addProduct(ProductModel product);
    QCoro::Task<Result<QString>> addCategory(CategoryModel category);
    QCoro::Task<Result<QString>> addBrand(BrandsModel brand);
    // `takenKeys`: the keys of the units the form offers besides the stored ones.
    QCoro::Task<Result<QString>> addUnit(UnitModel unit, QStringList takenKeys);
    // Patches the edited keys of the record, refusing a name that another product has and a
    // record that is gone, then applies the serial changes to the list as stored by a
    // conditional write. Sent again after a failure, it changes nothing twice.
    QCoro::Task<Result<Done>> updateProduct(ProductEdit edit);

    // `stored` without the `removed` entries (one each, by exact text) and with the `added`
    // ones whose serial key it does not hold yet.
    // Whether a write was refused because the name (the product code) is taken; the forms
    // show their own texts for it.
    static bool isDuplicateName(const Error& error);
    static bool isDuplicateCode(const Error& error);

    // The key under which two serial numbers are the same: lower case, "" for "null", without
    // the blanks that stand next to a letter or digit.
    static QString serialKey(const QString& serial);
    static QStringList mergedSerials(QStringList stored, const QStringList& added,
                                     const QStringList& removed);

private:
    QCoro::Task<Result<QString>> post(QString collection, QJsonObject record);
    QCoro::Task<Result<Done>> writeSerials(QString storeKey, QStringList added,
                                           QStringList removed);

    RestClient& m_rest;
    const SignInState& m_state;
};

} // namespace tq
