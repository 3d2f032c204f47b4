/*
 * Builds fixed shop records for the document tests: a shop profile, a sale, a purchase and a due
 * payment. Each function returns a fresh record by value, so a test can change its own copy
 * without affecting another. The amounts are written out by hand rather than worked out from the
 * product lines, so a change to a line must be carried into them.
 */
#pragma once

#include "model/personal_information_model.h"
#include "model/transaction_model.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace tq::testrecords {

inline Money francs(qint64 units)
{
    return Money::fromWhole(units);
}

inline PersonalInformationModel profile()
{
    PersonalInformationModel shop;
    shop.companyName = u"Boutique Awa"_s;
    shop.countryName = u"Sénégal"_s;
    shop.phoneNumber = QJsonValue(u"771234567"_s);
    return shop;
}

// The price goes into sub_total for one unit, not multiplied by the quantity: the rice line holds
// 150 with quantity 2 and stands for 300. A QJsonValue lets a test pass the price as text or as a
// number.
inline AddToCartModel cartLine(const QString& name, const QJsonValue& unitPrice, qint64 quantity)
{
    AddToCartModel line;
    line.product_name = name;
    line.sub_total = unitPrice;
    line.quantity = quantity;
    return line;
}

// The figures of the documents' worked example: 150 × 2 and 400 × 1, a discount of 50, a due
// of 100 and a total of 650.
inline SaleTransactionModel sale()
{
    // Goods of 700 less the discount of 50 give 650, and 550 received leaves 100 due. The seller's
    // name is left unset, and the ticket test expects "Vendeur: Admin" for it.
    SaleTransactionModel record;
    record.customerName = u"Moussa Diop"_s;
    record.customerPhone = u"770000001"_s;
    record.customerType = u"Détaillant"_s;
    record.invoiceNumber = u"12"_s;
    record.purchaseDate = u"2026-12-14 09:30:00.000"_s;
    record.totalAmount = francs(650);
    record.amountReceipt = francs(550);
    record.dueAmount = francs(100);
    record.discountAmount = francs(50);
    record.paymentType = u"Espèce (Cash)"_s;
    record.productList = QList<AddToCartModel>{cartLine(u"Riz parfumé"_s, u"150"_s, 2),
                                               cartLine(u"Huile"_s, u"400"_s, 1)};
    return record;
}

inline ProductModel purchaseLine(const QString& name, const QString& price, const QString& stock)
{
    ProductModel line;
    line.productName = name;
    line.productPurchasePrice = price;
    line.productStock = stock;
    return line;
}

inline PurchaseTransactionModel purchase()
{
    PurchaseTransactionModel record;
    record.customerName = u"Grossiste Ndiaye"_s;
    record.customerPhone = u"770000002"_s;
    record.customerType = u"Fournisseur"_s;
    record.invoiceNumber = u"7"_s;
    record.purchaseDate = u"2026-12-14 10:00:00.000"_s;
    record.totalAmount = francs(650);
    record.amountReceipt = francs(550);
    record.dueAmount = francs(100);
    record.discountAmount = francs(50);
    record.paymentType = u"Espèce (Cash)"_s;
    // The four-letter text null, not an empty or null string.
    record.sellerName = u"null"_s;
    record.productList = QList<ProductModel>{purchaseLine(u"Sucre"_s, u"120"_s, u"3"_s),
                                             purchaseLine(u"Farine"_s, u"50"_s, u"2"_s),
                                             purchaseLine(u"Lait"_s, u"40"_s, u"5"_s)};
    return record;
}

inline DueTransactionModel due()
{
    DueTransactionModel record;
    record.customerName = u"Moussa Diop"_s;
    record.customerPhone = u"770000001"_s;
    record.customerType = u"Détaillant"_s;
    record.invoiceNumber = u"12"_s;
    record.purchaseDate = u"2026-12-14 09:30:00.000"_s;
    // 500 paid on the 700 owed leaves 200.
    record.totalDue = francs(700);
    record.payDueAmount = francs(500);
    record.dueAmountAfterPay = francs(200);
    record.paymentType = u"Espèce (Cash)"_s;
    record.sellerName = u"Admin"_s;
    return record;
}

} // namespace tq::testrecords
