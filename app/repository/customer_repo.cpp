#include "repository/customer_repo.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kCustomers = u"Customers"_s;
const QString kSupplierType = u"Fournisseur"_s;

} // namespace

using collectionread::readRecords;

CustomerRepo::CustomerRepo(RestClient& rest, const SignInState& state)
    : m_rest(rest)
    , m_state(state)
{
}

bool CustomerRepo::isSupplier(const CustomerModel& party)
{
    return party.type == kSupplierType;
}

QCoro::Task<Result<RecordList<CustomerModel>>> CustomerRepo::getAllSupplier()
{
    const QString what = u"les fournisseurs"_s;
    const StoreAddress::Query query = {{u"orderBy"_s, u"type"_s}, {u"equalTo"_s, kSupplierType}};
    Result<RestReply> reply = co_await collectionread::fetch(m_rest, m_state, kCustomers, query);
    if (reply && reply.value().status == 400)
        reply = co_await collectionread::fetch(m_rest, m_state, kCustomers);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return collectionread::readFailed(what, reply.value().status);
    // The filter is applied here too: the answer of the unfiltered fallback holds everyone.
    co_return readRecords<CustomerModel>(reply.value().json(), what, &CustomerRepo::isSupplier);
}

QCoro::Task<Result<RecordList<CustomerModel>>> CustomerRepo::getAllCustomer()
{
    const QString collection = kCustomers;
    const QString what = u"les clients"_s;
    Result<RecordList<CustomerModel>> list =
        co_await collectionread::readCollection<CustomerModel>(m_rest, m_state, collection, what);
    co_return list;
}

QCoro::Task<Result<RecordList<CustomerModel>>> CustomerRepo::getAllBuyer()
{
    const QString collection = kCustomers;
    const QString what = u"les clients"_s;
    Result<RecordList<CustomerModel>> list = co_await collectionread::readCollection<CustomerModel>(
        m_rest, m_state, collection, what,
        [](const CustomerModel& party) { return !isSupplier(party); });
    co_return list;
}

} // namespace tq
