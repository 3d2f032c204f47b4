#pragma once

namespace tq {

// The fifteen grants of a role; an owner holds them all.
struct Permissions {
    bool salePermission = true;
    bool partiesPermission = true;
    bool purchasePermission = true;
    bool productPermission = true;
    bool profileEditPermission = true;
    bool addExpensePermission = true;
    bool lossProfitPermission = true;
    bool dueListPermission = true;
    bool stockPermission = true;
    bool reportsPermission = true;
    bool salesListPermission = true;
    bool purchaseListPermission = true;
    bool dailyTransActionPermission = true;
    bool incomePermission = true;
    bool ledgerPermission = true;

    bool operator==(const Permissions&) const = default;
};

} // namespace tq
