#include "repository/product_repo.h"

using namespace Qt::StringLiterals;

namespace tq {

using collectionread::readCollection;

ProductRepo::ProductRepo(RestClient& rest, const SignInState& state)
    : m_rest(rest)
    , m_state(state)
{
}

QCoro::Task<Result<RecordList<ProductModel>>> ProductRepo::getAllProduct()
{
    const QString collection = u"Products"_s;
    const QString what = u"les produits"_s;
    Result<RecordList<ProductModel>> list =
        co_await readCollection<ProductModel>(m_rest, m_state, collection, what);
    co_return list;
}

QCoro::Task<Result<RecordList<CategoryModel>>> ProductRepo::getAllCategory()
{
    const QString collection = u"Categories"_s;
    const QString what = u"les catégories"_s;
    Result<RecordList<CategoryModel>> list =
        co_await readCollection<CategoryModel>(m_rest, m_state, collection, what);
    co_return list;
}

QCoro::Task<Result<RecordList<BrandsModel>>> ProductRepo::getAllBrands()
{
    const QString collection = u"Brands"_s;
    const QString what = u"les marques"_s;
    Result<RecordList<BrandsModel>> list =
        co_await readCollection<BrandsModel>(m_rest, m_state, collection, what);
    co_return list;
}

QCoro::Task<Result<RecordList<UnitModel>>> ProductRepo::getAllUnits()
{
    const QString collection = u"Units"_s;
    const QString what = u"les unités"_s;
    Result<RecordList<UnitModel>> list =
        co_await readCollection<UnitModel>(m_rest, m_state, collection, what);
    co_return list;
}

} // namespace tq
