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

    // Writes. Each succeeds only once the store has acknowledged it.
    // A new party under a key made by the store; gives that key. The parties are read again
    // first: a phone number that one of them has is refused (see isDuplicatePhone()).
    QCoro::Task<Result<QString>> addCustomer(CustomerModel party);
    static bool isDuplicatePhone(const Error& error);
    // The six fields a form edits, as leaf paths of the record at `key`: the due and the
    // balances stay as the store holds them, whatever a sale did meanwhile.
    QCoro::Task<Result<Done>> updateCustomer(QString key, CustomerModel party);
    // Removes the record at `key` after reading it again: refused ("HAS_DUE") while its due is
    // not zero or does not read as a number. A conditional delete keeps another till's change
    // of the due in between from being removed with it. A record already gone counts as
    // removed.
    QCoro::Task<Result<Done>> deleteCustomer(QString key);
    // Whether a party's due text reads as zero ("0", "0.0", "-0").
    static bool isZeroDue(const QString& due);

private:
    RestClient& m_rest;
    const SignInState& m_state;
};

} // namespace tq
