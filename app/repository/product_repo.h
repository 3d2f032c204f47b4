#pragma once

#include "core/result.h"
#include "model/product_model.h"
#include "repository/collection_read.h"

#include <QCoroTask>

namespace tq {

// Reads the catalogue of the node in use: "Products", "Categories", "Brands" and "Units".
class ProductRepo final {
public:
    ProductRepo(RestClient& rest, const SignInState& state);

    QCoro::Task<Result<RecordList<ProductModel>>> getAllProduct();
    QCoro::Task<Result<RecordList<CategoryModel>>> getAllCategory();
    QCoro::Task<Result<RecordList<BrandsModel>>> getAllBrands();
    QCoro::Task<Result<RecordList<UnitModel>>> getAllUnits();

private:
    RestClient& m_rest;
    const SignInState& m_state;
};

} // namespace tq
