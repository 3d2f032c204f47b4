#pragma once

#include "core/money.h"
#include "model/customer_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

// The two cards above from figures kept elsewhere: `sold` gives the quantity sold of a
// product code, `bought` a phone number's sales total over the month (none when it bought
// nothing then).
QList<TopSellReport> topSellingRows(const QList<ProductModel>& products,
                                    const std::function<qint64(const QString& code)>& sold);
QList<TopCustomer>
topCustomerRows(const QList<CustomerModel>& buyers,
                const std::function<std::optional<Money>(const QString& phone)>& bought);

// The product code a sale's line names: its product id, which other programs may have stored
// as a number.
QString lineCodeOf(const QJsonValue& productId);
// The calendar month of a stored date ("yyyy-MM-dd…") as year * 100 + month; 0 when it is no
// valid date.
int storedMonthOf(const QString& storedDate);
inline int monthOf(QDate date)
{
    return date.year() * 100 + date.month();
}

// The products whose stock is below `bound`, in store order, without a limit.
QList<LowStockRow> lowStockRows(const QList<ProductModel>& products, qint64 bound);

} // namespace tq
