// What the payment pages of the sale and purchase edit screens work out alike: the edited total
// against what was paid on the stored record, each test run on both pages.
#include "ui/sale/edit_payment_page.h"

#include "ui/purchase/purchase_edit.h"
#include "ui/purchase/show_edit_purchase_payment_pop_up.h"
#include "ui/sale/edit_shop.h"
#include "ui/sale/sale_edit.h"
#include "ui/sale/show_edit_payment_pop_up.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;

namespace {

// The stored sale of `total` with `due`, or the one edited to `total`: one line of A1.
SaleTransactionModel sale(const QString& total, const QString& due)
{
    // money() dereferences the parse result, so `total` and `due` must be texts that the stored
    // grammar accepts, such as "850.5". The line keeps `total` as plain text, which makes its
    // sub-total equal the sale's total.
    SaleTransactionModel sale;
    sale.customerName = u"Awa"_s;
    sale.invoiceNumber = u"4"_s;
    sale.dueAmount = money(due);
    sale.totalAmount = money(total);
    AddToCartModel line;
    line.product_id = u"A1"_s;
    line.product_name = u"Vendu A1"_s;
    line.quantity = 1;
    line.sub_total = total;
    sale.productList = QList<AddToCartModel>{line};
    return sale;
}

// The payment page of `side`'s edit screen: the stored record of `storedTotal` with
// `storedDue`, edited to `total`.
EditPaymentPage* pageOf(AppContext& app, const QString& side, const QString& storedTotal,
                        const QString& storedDue, const QString& total)
{
    // Any `side` other than "sale" takes the purchase path below.
    if (side == u"sale"_s) {
        const SaleTransactionModel stored = sale(storedTotal, storedDue);
        // The edited sale still carries the stored due, while the amount already paid is worked
        // out from the stored record: 1000 with 200 due gives 800, whatever the new total is.
        return new ShowEditPaymentPopUp(app, sale(total, storedDue), stored,
                                        saleedit::previousPaid(stored));
    }
    PurchaseTransactionModel stored;
    stored.totalAmount = money(storedTotal);
    stored.dueAmount = money(storedDue);
    // The edited purchase gets no due of its own. What was paid reaches the page through
    // previousPaid() alone: 900 with 100 due gives 800.
    PurchaseTransactionModel purchase;
    purchase.totalAmount = money(total);
    ProductModel line;
    line.productCode = u"A1"_s;
    line.productName = u"Article A1"_s;
    line.productStock = u"1"_s;
    line.productPurchasePrice = total;
    purchase.productList = QList<ProductModel>{line};
    return new ShowEditPurchasePaymentPopUp(app, purchase, purchaseedit::previousPaid(stored));
}

} // namespace

// workOut checks the bare calculation without a page. paidAgainstTheEditedTotal checks the same
// figures as the fields show them, after opening and after typing.
class EditPaymentPageTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt's standard paths are redirected to test locations, so that a run does not touch the
    // user's own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void workOut_data();
    void workOut();
    void paidAgainstTheEditedTotal_data();
    void paidAgainstTheEditedTotal();
};

// `change` and `due` are the texts to show, `dueAmount` is the amount behind the due. The figure
// that does not apply reads "0", the one worked out has a decimal: 800 on 1200 gives "0" and
// "400.0". An exact payment counts as a due of nothing, hence "0.0" there and "0" for the change.
void EditPaymentPageTest::workOut_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("dueAmount");

    QTest::newRow("800 paid on 1200") << u"1200"_s << u"800"_s << u"0"_s << u"400.0"_s << u"400"_s;
    QTest::newRow("800 paid on 700") << u"700"_s << u"800"_s << u"100.0"_s << u"0"_s << u"0"_s;
    QTest::newRow("all paid") << u"1000"_s << u"1000"_s << u"0"_s << u"0.0"_s << u"0"_s;
    QTest::newRow("850.5 on 1200") << u"1200"_s << u"850.5"_s << u"0"_s << u"349.5"_s << u"349.5"_s;
    QTest::newRow("1300 on 1200") << u"1200"_s << u"1300"_s << u"100.0"_s << u"0"_s << u"0"_s;
}

void EditPaymentPageTest::workOut()
{
    QFETCH(QString, total);
    QFETCH(QString, paid);
    QFETCH(QString, change);
    QFETCH(QString, due);
    QFETCH(QString, dueAmount);

    // workOut() is called without an object, so these rows need neither a shop nor a window.
    const EditPaymentPage::Outcome outcome = EditPaymentPage::workOut(money(total), money(paid));
    QCOMPARE(outcome.change, change);
    QCOMPARE(outcome.due, due);
    QCOMPARE(outcome.dueAmount, money(dueAmount));
}

void EditPaymentPageTest::paidAgainstTheEditedTotal_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("storedTotal");
    QTest::addColumn<QString>("storedDue");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("typed"); // into the paid field, in turn
    QTest::addColumn<QStringList>("shown"); // paid, change, due

    // The stored sale: 1000, with the due of the row.
    const auto sale = [](const char* name, const QString& due, const QString& total,
                         const QStringList& typed, const QStringList& shown) {
        // The stored total is fixed at 1000, so `due` alone sets what was paid: 200 due means 800
        // paid. An empty `typed` leaves the page with its opening figures.
        QTest::addRow("sale: %s", name) << u"sale"_s << u"1000"_s << due << total << typed << shown;
    };
    sale("opening: 800 paid on 1200", u"200"_s, u"1200"_s, {}, {u"800.0"_s, u"0"_s, u"400.0"_s});
    // The edit takes the total below what was paid, so 800 - 700 = 100 comes back as change and
    // nothing is due.
    sale("opening: 800 paid on 700", u"200"_s, u"700"_s, {}, {u"800.0"_s, u"100.0"_s, u"0"_s});
    sale("opening: the stored total, nothing due", u"0"_s, u"1000"_s, {},
         {u"1000.0"_s, u"0"_s, u"0.0"_s});
    // 850.5 first leaves a due of 349.5. 1300 must then replace it with a change of 100, and no
    // trace of the earlier due may remain.
    sale("850.5 then 1300 typed", u"200"_s, u"1200"_s, {u"850.5"_s, u"1300"_s},
         {u"1300"_s, u"100.0"_s, u"0"_s});
    sale("850,5 with a comma", u"200"_s, u"1200"_s, {u"850,5"_s}, {u"850,5"_s, u"0"_s, u"349.5"_s});
    // The figures stay those of the last accepted amount: 1200 - 850.5 = 349.5. An emptied field
    // is not read as a payment of 0, which would make the whole 1200 due.
    sale("an emptied field changes nothing", u"200"_s, u"1200"_s, {u"850.5"_s, QString()},
         {QString(), u"0"_s, u"349.5"_s});
    sale("letters change nothing", u"200"_s, u"1200"_s, {u"1300"_s, u"abc"_s},
         {u"abc"_s, u"100.0"_s, u"0"_s});
    sale("a negative amount changes nothing", u"200"_s, u"1200"_s, {u"-50"_s},
         {u"-50"_s, u"0"_s, u"400.0"_s});

    // The stored purchase: 900 with 100 due, so 800 already paid. What is typed comes after
    // the field is emptied, which changes nothing either.
    const auto purchase = [](const char* name, const QString& total, const QString& typed,
                             const QStringList& shown) {
        // A typed text is preceded by a null string, which empties the field first. A row without
        // one gets an empty list and checks the opening figures.
        QTest::addRow("purchase: %s", name)
            << u"purchase"_s << u"900"_s << u"100"_s << total
            << (typed.isEmpty() ? QStringList() : QStringList{QString(), typed}) << shown;
    };
    purchase("800 paid, revised to 1000", u"1000"_s, {}, {u"800.0"_s, u"0"_s, u"200.0"_s});
    purchase("revised below what was paid", u"700"_s, {}, {u"800.0"_s, u"100.0"_s, u"0"_s});
    purchase("settled exactly", u"800"_s, {}, {u"800.0"_s, u"0"_s, u"0.0"_s});
    // 1000 - 850.5 = 149.5. The next row must give the same due for a comma, with the field
    // keeping the text as typed.
    purchase("decimals", u"1000"_s, u"850.5"_s, {u"850.5"_s, u"0"_s, u"149.5"_s});
    purchase("a decimal comma", u"1000"_s, u"850,5"_s, {u"850,5"_s, u"0"_s, u"149.5"_s});
    // The due stays at the opening 1000 - 800 = 200, so the leading "12" is not taken as an
    // amount.
    purchase("letters change nothing", u"1000"_s, u"12a"_s, {u"12a"_s, u"0"_s, u"200.0"_s});
    purchase("a negative amount changes nothing", u"1000"_s, u"-50"_s,
             {u"-50"_s, u"0"_s, u"200.0"_s});
    purchase("over the total", u"1000"_s, u"1300"_s, {u"1300"_s, u"300.0"_s, u"0"_s});
}

void EditPaymentPageTest::paidAgainstTheEditedTotal()
{
    QFETCH(QString, side);
    QFETCH(QString, storedTotal);
    QFETCH(QString, storedDue);
    QFETCH(QString, total);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);

    // No record is seeded here. The shop supplies the signed-in context, and pageOf() hands the
    // records to the page directly.
    EditShop shop(side == u"sale"_s ? "Sales Transition" : "Purchase Transition",
                  side == u"sale"_s ? u"/saleList"_s : u"/purchaseList"_s);
    EditPaymentPage* page = pageOf(shop.app.context, side, storedTotal, storedDue, total);
    shop.app.router.pushPage(page);
    // The page becomes ready through the event loop, so the test polls before it reads a field.
    QTRY_VERIFY(page->isReady());
    QVERIFY(page->paidField()->isVisible());
    QVERIFY(page->previewNote()->isVisible());
    QVERIFY(page->changeField()->isReadOnly());
    QVERIFY(page->dueField()->isReadOnly());
    // setText() emits textChanged but not textEdited, so the page has to follow the former for
    // these rows to pass.
    for (const QString& text : typed)
        page->paidField()->setText(text);
    QCOMPARE((QStringList{page->paidField()->text(), page->changeField()->text(),
                          page->dueField()->text()}),
             shown);
    // The amount the page holds must agree with the due it shows, so "400.0" on screen means 400
    // here.
    QCOMPARE(page->dueAmount(), money(shown.at(2)));
}

QTEST_MAIN(EditPaymentPageTest)
#include "edit_payment_page_test.moc"
