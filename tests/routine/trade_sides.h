#pragma once

// The two sides a trade is booked on, a sale and a purchase, as the tests over both drive them.
#include "routine/purchase_storing.h"
#include "routine/sale_storing.h"

#include "routine_till.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string>

namespace tq::test {

using namespace Qt::StringLiterals;

// One cart line, on either side: a sale sells it at `price` a unit, bought at `cost`; a purchase
// buys it at `price`.
struct CartLine {
    QString key;
    QString code;
    QString price;
    qint64 quantity = 1;
    QStringList serials = {};
    qint64 cost = 100;
};

// The whole cart of a side: what the shop holds before, and the lines bought or sold.
struct WholeCart {
    int number = 0;          // the side's counter
    std::string serialStock; // the stock of the serial product p2
    store::Json serials;     // its serial numbers in stock
    QList<CartLine> lines;
    Money total;
    Money received;
};

// Two lines of A1 (2 and 1 units at `a1Price`) around 2 units of the serial product SER, its
// numbers S2 and S3 (bought at 700 when sold at `serialPrice`).
inline WholeCart wholeCartOf(int number, const std::string& serialStock, const store::Json& serials,
                             const QString& a1Price, const QString& serialPrice, qint64 total,
                             qint64 received)
{
    return {number,
            serialStock,
            serials,
            {{u"p1"_s, u"A1"_s, a1Price, 2},
             {u"p2"_s, u"SER"_s, serialPrice, 2, {u"S2"_s, u"S3"_s}, 700},
             {u"p1"_s, u"A1"_s, a1Price, 1}},
            Money::fromWhole(total),
            Money::fromWhole(received)};
}

inline store::Json jsonOf(const QStringList& list)
{
    store::Json array = store::Json::array();
    for (const QString& item : list)
        array.push_back(item.toStdString());
    return array;
}

// A sale: the customer owes what is left, the stock goes down, the cash comes in.
struct SaleSide {
    using Storing = SaleStoring;
    using Stored = SaleTransactionModel;
    static inline const std::string kRecords = "Sales Transition";
    static inline const std::string kCounter = "saleInvoiceCounter";
    static inline const std::string kPaid = "paymentIn"; // what the journal entry moves
    static inline const QString kParty = u"c1"_s;
    static inline const std::string kNamesake = "c2"; // of the same phone
    static inline const QString kPartyType = u"Détaillant"_s;
    static constexpr int kStockMove = -1; // per unit
    static constexpr int kCashMove = 1;   // per franc paid

    static store::Json party(const std::string& due)
    {
        return store::test::partyRecord("Awa", "7012", due, "Détaillant");
    }
    // The party of a test where none matters: the walk-in customer, read nowhere.
    static QString anyParty() { return {}; }
    static void seedAnyParty(store::test::RunningStore&, const store::test::Account&) {}

    static Stored& record(Storing::Request& r) { return r.sale; }

    static QString& partyKey(Storing::Request& r) { return r.customerKey; }
    // The walk-in customer when `partyKey` is "".
    static void nameParty(Stored& sale, const QString& partyKey)
    {
        sale.customerName = partyKey.isEmpty() ? u"Indéfini"_s : u"Awa"_s;
        sale.customerPhone = partyKey.isEmpty() ? u"00"_s : u"7012"_s;
    }
    // A cart line as the sale screen makes it.
    static AddToCartModel cartLine(const CartLine& line)
    {
        AddToCartModel l;
        l.uuid = QJsonValue();
        l.product_id = line.code;
        l.product_name = u"Article "_s + line.code;
        l.product_brand_name = QJsonValue();
        l.unit_price = QJsonValue();
        l.sub_total = line.price;
        l.unique_check = QJsonValue();
        l.quantity = line.quantity;
        l.item_cart_index = -1;
        l.stock = 5;
        l.productPurchasePrice = line.cost;
        l.product_details = QJsonValue();
        l.serialNumber = QJsonArray::fromStringList(line.serials);
        l.storeKey = line.key;
        return l;
    }

    static WholeCart wholeCart()
    {
        return wholeCartOf(57, "3", store::Json::array({"S1", "S2", "S3"}), u"150"_s, u"900"_s,
                           2200, 2000);
    }
};

// A purchase: the shop owes the supplier what is left, the stock goes up, the cash goes out.
struct PurchaseSide {
    using Storing = PurchaseStoring;
    using Stored = PurchaseTransactionModel;
    static inline const std::string kRecords = "Purchase Transition";
    static inline const std::string kCounter = "purchaseInvoiceCounter";
    static inline const std::string kPaid = "paymentOut";
    static inline const QString kParty = u"s1"_s;
    static inline const std::string kNamesake = "s2";
    static inline const QString kPartyType = u"Fournisseur"_s;
    static constexpr int kStockMove = 1;
    static constexpr int kCashMove = -1;

    static store::Json party(const std::string& due)
    {
        return store::test::partyRecord("Moussa", "7700", due, "Fournisseur");
    }
    // A purchase always names its supplier.
    static QString anyParty() { return kParty; }
    static void seedAnyParty(store::test::RunningStore& store, const store::test::Account& owner)
    {
        store.seed({owner.uid, "Customers", kParty.toStdString()}, party("0"));
    }

    static Stored& record(Storing::Request& r) { return r.purchase; }

    static QString& partyKey(Storing::Request& r) { return r.supplierKey; }
    static void nameParty(Stored& purchase, const QString&)
    {
        purchase.customerName = u"Moussa"_s;
        purchase.customerPhone = u"7700"_s;
    }
    // A cart line as the purchase screen makes it: a copy of the product, the quantity as
    // stock.
    static ProductModel cartLine(const CartLine& line)
    {
        ProductModel l;
        l.productName = u"Article "_s + line.code;
        l.productCategory = u"Divers"_s;
        l.productCode = line.code;
        l.productStock = QString::number(line.quantity);
        l.productUnit = u"Pièces (PC)"_s;
        l.productSalePrice = u"150"_s;
        l.productPurchasePrice = line.price;
        l.serialNumber = line.serials;
        l.storeKey = line.key;
        return l;
    }

    static WholeCart wholeCart()
    {
        return wholeCartOf(7, "-1", store::Json::array({"S1"}), u"100"_s, u"700"_s, 1650, 1000);
    }
};

// The request of the side's screen for `lines`, paid `received` in cash.
template <typename Side>
typename Side::Storing::Request tradeRequest(const QList<CartLine>& lines, Money total,
                                             Money received, const QString& partyKey,
                                             const QString& partyType = Side::kPartyType)
{
    typename Side::Storing::Request r;
    typename Side::Stored& record = Side::record(r);
    Side::nameParty(record, partyKey);
    record.customerType = partyType;
    record.invoiceNumber = u"1"_s; // the number the screen showed; the reserved one replaces it
    record.purchaseDate = u"2026-12-15 10:00:00.000"_s;
    record.totalAmount = total;
    QList<decltype(Side::cartLine(CartLine()))> cart;
    for (const CartLine& line : lines)
        cart.append(Side::cartLine(line));
    record.productList = cart;
    Side::partyKey(r) = partyKey;
    r.received = received;
    r.paymentType = u"Espèce (Cash)"_s;
    return r;
}

// `quantity` units of one product at `price` each, paid `received`, as the side's screen asks.
template <typename Side>
typename Side::Storing::Request oneLine(const QString& productKey, const QString& code,
                                        qint64 price, qint64 quantity, qint64 received,
                                        const QString& partyKey, const QStringList& serials = {})
{
    return tradeRequest<Side>({{productKey, code, QString::number(price), quantity, serials}},
                              Money::fromWhole(price * quantity), Money::fromWhole(received),
                              partyKey);
}

// Runs `test` on the side of the current row (see sideRows()).
template <typename Test> void onSide(Test&& test)
{
    QFETCH(QString, side);
    if (side == u"sale"_s)
        test.template operator()<SaleSide>();
    else
        test.template operator()<PurchaseSide>();
}

// A shop that stored the whole cart of `Side` (see wholeCart()) with 50 off, paid by transfer,
// to the party owing 250; its counter at the cart's number and a balance of 1000 before.
template <typename Side> struct StoredWholeCart {
    explicit StoredWholeCart(const QString& settings)
        : owner(store.signUp("owner@example.com"))
        , request(seeded(store, owner))
        , till(store, settings, owner)
        , storing(till.clients.rest, till.state, till.routines)
        , done(finish(storing.store(request)))
    {
    }

    static typename Side::Storing::Request seeded(store::test::RunningStore& store,
                                                  const store::test::Account& owner)
    {
        const WholeCart cart = Side::wholeCart();
        seedProfile(store, owner, Side::kCounter, cart.number, 1000);
        store.seed({owner.uid, "Products", "p1"}, store::test::productRecord("A1", "5"));
        store.seed({owner.uid, "Products", "p2"},
                   store::test::productRecord("SER", cart.serialStock, cart.serials));
        store.seed({owner.uid, "Products", "p3"}, store::test::productRecord("Z9", "8"));
        store.seed({owner.uid, "Customers", Side::kParty.toStdString()}, Side::party("250"));
        // Another party of the same phone is never touched.
        store::Json namesake = Side::party("10");
        namesake["customerName"] = namesake["customerName"].get<std::string>() + " bis";
        store.seed({owner.uid, "Customers", Side::kNamesake}, namesake);
        typename Side::Storing::Request r =
            tradeRequest<Side>(cart.lines, cart.total, cart.received, Side::kParty);
        Side::record(r).discountAmount = Money::fromWhole(50);
        r.paymentType = u"Virement bancaire"_s;
        return r;
    }

    store::test::RunningStore store;
    store::test::Account owner;
    typename Side::Storing::Request request;
    Till till;
    typename Side::Storing storing;
    Result<typename Side::Stored> done;
};

} // namespace tq::test
