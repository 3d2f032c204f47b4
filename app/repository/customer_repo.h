#pragma once

#include "core/result.h"
#include "model/customer_model.h"
#include "repository/collection_read.h"

#include <QCoroTask>

namespace tq {

// Reads "Customers" of the node in use: buyers and suppliers share it, a supplier being a
// record whose type is exactly "Fournisseur".
class CustomerRepo final {
public:
    CustomerRepo(RestClient& rest, const SignInState& state);

    // The suppliers, asked of the store by a query on "type". A store without that index
    // refuses the query (400): the whole collection is then read and filtered here.
    QCoro::Task<Result<RecordList<CustomerModel>>> getAllSupplier();
    QCoro::Task<Result<RecordList<CustomerModel>>> getAllCustomer();
    // Every party that is not a supplier.
    QCoro::Task<Result<RecordList<CustomerModel>>> getAllBuyer();

    static bool isSupplier(const CustomerModel& party);

private:
    RestClient& m_rest;
    const SignInState& m_state;
};

} // namespace tq
