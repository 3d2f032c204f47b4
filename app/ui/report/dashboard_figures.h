#pragma once

#include "core/money.h"
#include "model/customer_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tq {

// The rows of the dashboard's list cards; never stored.
struct HomeReport {
    QString name;
    QString amount; // shown after "XOF " as it stands

    bool operator==(const HomeReport&) const = default;
};

struct TopCustomer {
    QString name;
    QString amount; // the buyer's sales total over the month
    QString phone;
    QString picture;

    bool operator==(const TopCustomer&) const = default;
};

struct TopSellReport {
    QString name;
    QString price; // the sale price text as stored
    QString code;
    QString picture;
    qint64 quantitySold = 0;

    bool operator==(const TopSellReport&) const = default;
};

struct LowStockRow {
    QString name;
    QString stock; // as stored

    bool operator==(const LowStockRow&) const = default;
};

// The list cards show this many rows at most.
inline constexpr int kDashboardRows = 5;

Money calculateTotalSale(const QList<SaleTransactionModel>& sales);
Money calculateTotal(const QList<PurchaseTransactionModel>& purchases);

// The newest records first (the store keeps them oldest first), at most kDashboardRows.
QList<HomeReport> getLastCustomerName(const QList<SaleTransactionModel>& sales);
QList<HomeReport> getLastDueName(const QList<DueTransactionModel>& dues);
QList<HomeReport> getLastPurchaserName(const QList<PurchaseTransactionModel>& purchases);

// The catalogue's products sold in the largest quantities over every stored sale, matched by
// code; equal quantities keep the catalogue's order. Products never sold are left out.
QList<TopSellReport> getTopSellingReport(const QList<SaleTransactionModel>& sales,
                                         const QList<ProductModel>& products);

// The buyers with the largest sales total in the calendar month of `today`, matched by the
// phone number the sales carry; equal totals keep the buyers' order. Buyers who bought
// nothing that month are left out.
QList<TopCustomer> getTopCustomer(const QList<SaleTransactionModel>& sales,
                                  const QList<CustomerModel>& buyers, QDate today);

// The products whose stock is below `bound`, in store order, without a limit.
QList<LowStockRow> lowStockRows(const QList<ProductModel>& products, qint64 bound);

} // namespace tq
