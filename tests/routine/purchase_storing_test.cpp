/*
 * Follows a purchase from the cart to the store, then its debt to a later payment. The first test
 * reads back what StoredWholeCart stored: the purchase record, its journal entry, the catalogue
 * and the counters. The second runs PurchaseStoring and DueCollection in turn on one till, the
 * purchase key from the first routine telling the second which invoice to pay. PurchaseSide
 * supplies the paths and fixtures particular to purchases.
 */
#include "routine/purchase_storing.h"

#include "model/daily_transaction_model.h"
#include "routine/due_collection.h"
#include "trade_sides.h"
#include "routine_test.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

class PurchaseStoringTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void aPurchaseKeepsItsLinesAsProducts();
    void aDueCollectionPaysThePurchaseOff();
};

// What a purchase keeps of its own (the rest of a whole cart stored as one write is checked on
// both sides alike): each line as a copy of its product, the serial numbers bought on theirs,
// the catalogue left as it is and the other counters untouched.
void PurchaseStoringTest::aPurchaseKeepsItsLinesAsProducts()
{
    StoredWholeCart<PurchaseSide> shop(file(u"one.ini"_s));
    RunningStore& store = shop.store;
    const Account& owner = shop.owner;
    // The error is read only when there is one, since QVERIFY2 may build its message even when the
    // check passes.
    QVERIFY2(shop.done.ok(), qPrintable(shop.done ? QString() : shop.done.error().message));
    QCOMPARE(PurchaseStoring::subtotal(shop.done.value()), Money::fromWhole(1700));
    // Records sit under generated keys, so the first child is taken. This holds while the cart is
    // the sole purchase in the store; with a second one, key order would decide.
    const Json purchase = storedAt(store, owner, PurchaseSide::kRecords).begin().value();
    QCOMPARE(purchase.at("customerType").get<std::string>(), std::string("Fournisseur"));
    const QList<ProductModel>& lines = *shop.request.purchase.productList;
    const Json stored = purchase.at("productList");
    QCOMPARE(stored.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(stored[i].is_object());
        QCOMPARE(stored[i].at("productStock").get<std::string>(),
                 lines[i].productStock.toStdString());
        QCOMPARE(stored[i].at("productCode").get<std::string>(),
                 lines[i].productCode.toStdString());
        // A line is a copy of the product, but the `storeKey` must not be written with it.
        QVERIFY(!stored[i].contains("storeKey"));
    }
    // Compared as a whole array, so the order of the serial numbers counts as well.
    QVERIFY(stored[1].at("serialNumber") == Json::array({"S2", "S3"}));
    // The catalogue's prices stay.
    QCOMPARE(text(store, owner, "Products/p2/productPurchasePrice"), std::string("100"));

    const Json entry = storedAt(store, owner, kJournal).begin().value();
    // An entry carries the transaction it records; one for a purchase must have no sale beside it.
    QVERIFY(!entry.contains("saleTransactionModel"));
    // The entry reads back with the purchase in it.
    const Result<DailyTransactionModel> read = DailyTransactionModel::fromJson(
        QJsonDocument::fromJson(QByteArray::fromStdString(entry.dump())).object());
    QVERIFY2(read.ok(), qPrintable(read ? QString() : read.error().message));
    QVERIFY(read.value().purchaseTransactionModel.has_value());
    QCOMPARE(read.value().purchaseTransactionModel->invoiceNumber, u"7"_s);
    QCOMPARE(read.value().purchaseTransactionModel->productList->size(), 3);
    // The sale counter still stands at 1, as storing a purchase may not advance the numbering of
    // sales.
    QCOMPARE(storedAt(store, owner, kProfile + "/saleInvoiceCounter").get<qint64>(), 1);
}

// Traces one debt: 100 times 5 makes 500, 200 is paid at once, so 300 is due; collecting 120
// leaves 180. The due is held twice, on the party and on the purchase, and both have to fall
// together.
void PurchaseStoringTest::aDueCollectionPaysThePurchaseOff()
{
    RunningStore store;
    const Account owner = store.signUp("owner@example.com");
    seedProfile(store, owner, PurchaseSide::kCounter, 1, 1000);
    store.seed({owner.uid, "Products", "p1"}, productRecord("A1", "0"));
    store.seed({owner.uid, "Customers", "s1"}, PurchaseSide::party("0"));
    Till till(store, file(u"due.ini"_s), owner);

    PurchaseStoring storing(till.clients.rest, till.state, till.routines);
    const Result<PurchaseTransactionModel> bought =
        finish(storing.store(oneLine<PurchaseSide>(u"p1"_s, u"A1"_s, 100, 5, 200, u"s1"_s)));
    QVERIFY2(bought.ok(), qPrintable(bought ? QString() : bought.error().message));
    QCOMPARE(text(store, owner, "Customers/s1/due"), std::string("300"));

    DueCollection collection(till.clients.rest, till.state, till.routines);
    DueCollection::Request pay;
    pay.partyKey = u"s1"_s;
    pay.target = DueCollection::Target::Purchase;
    // Readable only after `store` has finished, since the key belongs to the purchase just stored.
    // `storing` therefore has to outlive the first step.
    pay.invoiceKey = storing.purchaseKey();
    pay.received = Money::fromWhole(120);
    pay.paymentType = u"Espèce (Cash)"_s;
    const Result<DueTransactionModel> paid = finish(collection.collect(pay));
    QVERIFY2(paid.ok(), qPrintable(paid ? QString() : paid.error().message));
    QCOMPARE(text(store, owner, "Customers/s1/due"), std::string("180"));
    // The purchase holds its due as a number while the party holds it as text, hence the two ways
    // of reading the same 180.
    QCOMPARE(storedMoney(storedAt(store, owner,
                                  PurchaseSide::kRecords + "/" +
                                      storing.purchaseKey().toStdString() + "/dueAmount")),
             Money::fromWhole(180));
}

QTEST_GUILESS_MAIN(PurchaseStoringTest)
#include "purchase_storing_test.moc"
