/*
 * Checks how a customer's debt is collected, from the list of dues through the payment dialog to
 * the records in the store. Each test builds a DueShop, which runs a store with faults that can be
 * triggered, seeds two customers and a sale, signs in and shows the list; open() and submit() then
 * work the dialog. Other tills are played by seeding the store directly, and failures by arming a
 * fault just before a submit. The tests compare what the screen shows with what the store holds,
 * including the counter that numbers the collections. A submit that returns false keeps the dialog
 * open, so a later one can confirm or retry.
 */
#include "ui/customer/due_list.h"

#include "http/fault_hooks.h"
#include "store/fault_vfs.h"
#include "ui/customer/show_due_payment_pop_up.h"
#include "ui/ui_test_support.h"

#include <algorithm>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// Collections under the owner's node in which one payment leaves one record each, so their counts
// tell whether a payment was stored. The fault hooks take the same names to choose the request
// that fails.
const std::string kDues = "Due Transaction";
const std::string kJournal = "Daily Transaction";

// Awa owes 900: 400 left of her opening balance and 500 on sale number 12.
struct DueShop {
    // The data is seeded before the sign-in, so the list finds it from the start; what a test
    // seeds later reaches the list as a change.
    DueShop()
        : store(faultySettings(faults))
        , owner(store.signUpOwner("patron@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        // A customer's amounts are stored as text and a sale's as numbers. Tests must read and
        // seed them in the same form, as get<std::string>() here and get<double>() for the sale.
        store.seed({owner.uid, "Customers", "c1"}, {{"customerName", "Awa"},
                                                    {"phoneNumber", "7012"},
                                                    {"type", "Détaillant"},
                                                    {"profilePicture", ""},
                                                    {"emailAddress", "awa@example.com"},
                                                    {"customerAddress", ""},
                                                    {"due", "900"},
                                                    {"openingBalance", "400"},
                                                    {"remainedBalance", "400"}});
        // Binta has an opening balance and no sale. Her due must stay at 300 while Awa pays, and
        // she serves as the second party where a number passes from one to another.
        store.seed({owner.uid, "Customers", "c2"}, {{"customerName", "Binta"},
                                                    {"phoneNumber", "7013"},
                                                    {"type", "Détaillant"},
                                                    {"profilePicture", ""},
                                                    {"emailAddress", ""},
                                                    {"customerAddress", ""},
                                                    {"due", "300"},
                                                    {"openingBalance", "300"},
                                                    {"remainedBalance", "300"}});
        // The invoice number "12" is the text that open() looks for in the dialog's choice of
        // invoices.
        store.seed({owner.uid, "Sales Transition", "s1"},
                   {{"customerName", "Awa"},
                    {"customerPhone", "7012"},
                    {"customerType", "Détaillant"},
                    {"invoiceNumber", "12"},
                    {"purchaseDate", "2026-12-01 10:00:00.000"},
                    {"totalAmount", 500},
                    {"amountReceipt", 0},
                    {"dueAmount", 500},
                    {"returnAmount", 0},
                    {"discountAmount", 0},
                    {"lossProfit", 0},
                    {"isPaid", false},
                    {"paymentType", "Espèce (Cash)"},
                    {"sellerName", "Admin"}});
        app.signIn(owner);
        list = new DueList(app.context);
        app.router.pushPage(list);
        app.window.show();
    }
    // Reads the owner's node in the store itself, not the till's copy of it, so a check on it
    // proves what was really stored.
    Json storedAt(const std::string& path) { return store::test::storedAt(store, owner, path); }
    std::size_t countOf(const std::string& collection)
    {
        return store::test::countOf(store, owner, collection);
    }
    // Finds the first row whose second column holds the name. A list without a table yet and a
    // name that is not listed both give -1, so callers can poll this while the data is still
    // coming.
    int rowOf(const QString& name) const
    {
        QTableWidget* table = list->table();
        for (int row = 0; table != nullptr && row < table->rowCount(); ++row) {
            if (table->item(row, 1)->text() == name)
                return row;
        }
        return -1;
    }
    // The due is in the sixth column. A missing row gives an empty string and not a failure, which
    // lets QTRY_COMPARE keep asking until the list has caught up.
    QString listedDue(const QString& name) const
    {
        const int row = rowOf(name);
        return row >= 0 ? list->table()->item(row, 5)->text() : QString();
    }
    // The dialog of `name`'s row, its invoices read, on `invoice` ("Facture" for the balance).
    ShowDuePaymentPopUp* open(const QString& name, const QString& invoice)
    {
        // Waits up to ten seconds for the row, then looks it up afresh for the call below, so no
        // row number is kept from before the wait. Every failure on the way returns null.
        if (!QTest::qWaitFor([this, name] { return rowOf(name) >= 0; }, 10000))
            return nullptr;
        ShowDuePaymentPopUp* dialog = list->openCollection(rowOf(name));
        if (dialog == nullptr ||
            !QTest::qWaitFor(
                [dialog, invoice] { return dialog->invoiceChoice()->findText(invoice) >= 0; },
                10000))
            return nullptr;
        QComboBox* choice = dialog->invoiceChoice();
        choice->setCurrentIndex(choice->findText(invoice));
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand to make the dialog act on the invoice.
        Q_EMIT choice->activated(choice->currentIndex());
        return dialog;
    }
    // `received` typed, then "Soumettre"; true once the dialog closed with the collection stored.
    bool submit(ShowDuePaymentPopUp* dialog, const QString& received)
    {
        // Without this a second try would add to the first: 500 typed after 500 would read 500500.
        dialog->receivedField()->clear();
        QTest::keyClicks(dialog->receivedField(), received);
        // The dialog may be gone once the payment is stored. A test that wants to see it close
        // holds it in a QPointer and does not use the plain pointer again.
        const bool stored = finish(dialog->submit());
        QCoreApplication::processEvents();
        return stored;
    }

    // Members are built in the order they are declared here: the store takes the fault hooks, the
    // account needs the running store, and the till needs the store and the folder. They are
    // destroyed in reverse, the till before its store. Moving one can hand a constructor something
    // not built yet.
    const std::shared_ptr<FaultHooks> faults = std::make_shared<FaultHooks>();
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
    DueList* list = nullptr;
};

} // namespace

class DueCollectionScreensTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void collectingPartOfADue_data();
    void collectingPartOfADue();
    void aDueChangedMeanwhileIsShownAndConfirmedAgain();
    void theRestFollowsTheTotalLive_data();
    void theRestFollowsTheTotalLive();
    void reopeningAfterAnUnknownOutcomeSettlesTheEarlierTry();
    void aNumberLeftUnusedGoesToTheNextCollection();
    void aFullDiskKeepsTheDialogAndItsInput();
    void everyCaptionFitsItsColumn_data();
    void everyCaptionFitsItsColumn();
};

void DueCollectionScreensTest::collectingPartOfADue_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<std::string>("remainedAfter");
    QTest::addColumn<double>("saleDueAfter");

    // Paying 300 lowers only the chosen debt. On the opening balance 400 - 300 leaves 100 and the
    // sale stays at 500; on the sale 500 - 300 leaves 200 and the balance stays at 400.
    QTest::newRow("on the opening balance")
        << u"Facture"_s << u"XOF 400.0"_s << u"100.0"_s << std::string("100") << 500.0;
    QTest::newRow("on a sale") << u"12"_s << u"XOF 500.0"_s << u"200.0"_s << std::string("400")
                               << 200.0;
}

void DueCollectionScreensTest::collectingPartOfADue()
{
    QFETCH(QString, invoice);
    QFETCH(QString, total);
    QFETCH(QString, rest);
    QFETCH(std::string, remainedAfter);
    QFETCH(double, saleDueAfter);

    DueShop shop;
    QTRY_COMPARE(shop.listedDue(u"Awa"_s), u"900"_s);
    QTRY_VERIFY(shop.list->table()->isVisible());
    // The pointer turns null when the dialog is deleted, which is how the test sees further down
    // that a stored payment closed it.
    QPointer<ShowDuePaymentPopUp> dialog = shop.open(u"Awa"_s, invoice);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->totalLabel()->isVisible());
    QCOMPARE(dialog->totalLabel()->text(), total);
    QVERIFY(!dialog->noticeLabel()->isVisible());

    QTest::keyClicks(dialog->receivedField(), u"300"_s);
    QVERIFY(dialog->changeField()->isVisible());
    // The 300 received is below either total, so there is nothing to hand back and the whole
    // difference goes to the rest.
    QCOMPARE(dialog->changeField()->text(), u"0"_s);
    QVERIFY(dialog->restField()->isVisible());
    QCOMPARE(dialog->restField()->text(), rest);
    // A real click on the button, where the other tests call submit() directly.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
    QCOMPARE(shop.app.overlay.text(), u"Ajouté avec succès"_s);

    // The list shows the party's lowered due, as the store now holds it.
    QTRY_COMPARE(shop.listedDue(u"Awa"_s), u"600"_s);
    QCOMPARE(shop.listedDue(u"Binta"_s), u"300"_s);
    // The customer's due covers both debts, so it falls from 900 to 600 whichever one was paid.
    QCOMPARE(shop.storedAt("Customers/c1/due").get<std::string>(), std::string("600"));
    QCOMPARE(shop.storedAt("Customers/c1/remainedBalance").get<std::string>(), remainedAfter);
    QCOMPARE(shop.storedAt("Sales Transition/s1/dueAmount").get<double>(), saleDueAfter);
    QCOMPARE(shop.countOf(kDues), std::size_t(1));
    // begin() is the payment just made only because the count above proved it to be the sole
    // record.
    const Json record = shop.storedAt(kDues).begin().value();
    QCOMPARE(record.at("payDueAmount").get<double>(), 300.0);
    QCOMPARE(record.at("customerName").get<std::string>(), std::string("Awa"));

    // Opened again, the dialog starts from the lowered due.
    dialog = shop.open(u"Awa"_s, invoice);
    QVERIFY(dialog);
    const Money left = invoice == u"Facture"_s ? Money::fromWhole(100) : Money::fromWhole(200);
    QTRY_COMPARE(dialog->totalLabel()->text(), u"XOF "_s + left.toString());
    dialog->reject();
}

// A submit must not store against a total the user has not seen. The first one finds 300 where the
// dialog showed 500, shows the new figures and stores nothing; the second, with the new figures on
// screen, goes through.
void DueCollectionScreensTest::aDueChangedMeanwhileIsShownAndConfirmedAgain()
{
    DueShop shop;
    ShowDuePaymentPopUp* dialog = shop.open(u"Awa"_s, u"12"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->totalLabel()->text(), u"XOF 500.0"_s);

    // Another till took 200 on the same sale while the dialog was open.
    shop.store.seed({shop.owner.uid, "Sales Transition", "s1", "dueAmount"}, 300);
    // Both nodes are changed as a payment of 200 would change them: the sale from 500 to 300 and
    // the customer's due from 900 to 700.
    shop.store.seed({shop.owner.uid, "Customers", "c1", "due"}, "700");
    QVERIFY(!shop.submit(dialog, u"500"_s));
    QCOMPARE(shop.countOf(kDues), std::size_t(0));
    QCOMPARE(shop.countOf(kJournal), std::size_t(0));
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->noticeLabel()->isVisible());
    QCOMPARE(dialog->noticeLabel()->text(), u"Le montant dû a changé : vérifiez le paiement."_s);
    QCOMPARE(dialog->totalLabel()->text(), u"XOF 300.0"_s);
    // What the 500 received now makes: 200 to hand back.
    QCOMPARE(dialog->changeField()->text(), u"200.0"_s);
    QCOMPARE(dialog->restField()->text(), u"0"_s);
    // The counter still stands at 1, so a try that only asks for confirmation uses up no number.
    QCOMPARE(shop.storedAt("Personal Information/dueInvoiceCounter").get<int>(), 1);

    // Confirmed as now shown.
    QPointer<ShowDuePaymentPopUp> shown(dialog);
    QVERIFY(shop.submit(dialog, u"500"_s));
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(shop.countOf(kDues), std::size_t(1));
    const Json record = shop.storedAt(kDues).begin().value();
    QCOMPARE(record.at("totalDue").get<double>(), 300.0);
    // Of the 500 received only the 300 owed is recorded as paid; the other 200 is change. The
    // customer's due therefore goes from 700 to 400, not to 200.
    QCOMPARE(record.at("payDueAmount").get<double>(), 300.0);
    QCOMPARE(shop.storedAt("Customers/c1/due").get<std::string>(), std::string("400"));
    QCOMPARE(shop.storedAt("Sales Transition/s1/dueAmount").get<double>(), 0.0);
}

void DueCollectionScreensTest::theRestFollowsTheTotalLive_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QStringList>("changed"); // the path another till writes, under the node
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("restBefore");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("rest");

    // 200 is typed in both rows. The rest goes from 400 - 200 = 200 to 250 - 200 = 50, and for the
    // sale from 500 - 200 = 300 to 300 - 200 = 100.
    QTest::newRow("opening balance lowered")
        << u"Facture"_s << QStringList{u"Customers"_s, u"c1"_s, u"remainedBalance"_s} << u"250"_s
        << u"200.0"_s << u"XOF 250.0"_s << u"50.0"_s;
    QTest::newRow("sale paid in part elsewhere")
        << u"12"_s << QStringList{u"Sales Transition"_s, u"s1"_s, u"dueAmount"_s} << u"300"_s
        << u"300.0"_s << u"XOF 300.0"_s << u"100.0"_s;
}

// Here the open dialog learns of the change by itself, before any submit: the total, the rest and
// the notice must follow while the typed amount stays.
void DueCollectionScreensTest::theRestFollowsTheTotalLive()
{
    QFETCH(QString, invoice);
    QFETCH(QStringList, changed);
    QFETCH(QString, value);
    QFETCH(QString, restBefore);
    QFETCH(QString, total);
    QFETCH(QString, rest);

    DueShop shop;
    QPointer<ShowDuePaymentPopUp> dialog = shop.open(u"Awa"_s, invoice);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClicks(dialog->receivedField(), u"200"_s);
    QCOMPARE(dialog->restField()->text(), restBefore);

    // Another till lowers the due while the dialog is open.
    std::vector<std::string> path{shop.owner.uid};
    for (const QString& segment : changed)
        path.push_back(segment.toStdString());
    // The value has to keep the type its node already has: a number for the sale, text for the
    // customer's balance.
    const bool number = changed.first() == u"Sales Transition"_s;
    if (number)
        shop.store.seed(path, value.toInt());
    else
        shop.store.seed(path, value.toStdString());
    // Once the total has changed, the other fields are compared without waiting, so the dialog has
    // to update them together with it.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->totalLabel()->text(), total, 10000);
    QVERIFY(dialog->restField()->isVisible());
    QCOMPARE(dialog->restField()->text(), rest);
    QCOMPARE(dialog->changeField()->text(), u"0"_s);
    QVERIFY(dialog->noticeLabel()->isVisible());
    QCOMPARE(dialog->noticeLabel()->text(), u"Le montant dû a changé : vérifiez le paiement."_s);

    // "Soumettre" first shows the figures again and stores nothing; confirmed, it stores them.
    QVERIFY(!finish(dialog->submit()));
    QCOMPARE(shop.countOf(kDues), std::size_t(0));
    QVERIFY(dialog->noticeLabel()->isVisible());
    QVERIFY(finish(dialog->submit()));
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(shop.countOf(kDues), std::size_t(1));
    const Json record = shop.storedAt(kDues).begin().value();
    // QString::number(300.0) gives "300", the form in which the row holds the value. The record
    // must carry the new total and not the one the dialog opened with.
    QCOMPARE(QString::number(record.at("totalDue").get<double>()), value);
    QCOMPARE(record.at("payDueAmount").get<double>(), 200.0);
    // The screen writes whole amounts with ".0", so the stored 50 becomes "50.0" before it is
    // compared. This works for whole amounts only.
    QCOMPARE(u"%1.0"_s.arg(record.at("dueAmountAfterPay").get<double>()), rest);
}

// Three submits follow one payment whose outcome the till could not learn. The first stores 150
// but reports failure, the second only settles that question, and the third stores a new 100.
// Awa's due goes 900, 750, 650 and her balance 400, 250, 150; what must not happen is 150 being
// taken twice or the 100 being lost.
void DueCollectionScreensTest::reopeningAfterAnUnknownOutcomeSettlesTheEarlierTry()
{
    DueShop shop;
    ShowDuePaymentPopUp* dialog = shop.open(u"Awa"_s, u"Facture"_s);
    QVERIFY(dialog);
    // Stored, but its answer and the look at its journal entry after are lost.
    shop.faults->dropAnswerOfNextWrite(kDues);
    shop.faults->refuseNextRead(503, kJournal);
    // False means here that the till does not know the payment was stored, not that nothing was:
    // the count two lines down is already 1.
    QVERIFY(!shop.submit(dialog, u"150"_s));
    QVERIFY(!shop.app.overlay.messageBarText().isEmpty());
    QCOMPARE(shop.countOf(kDues), std::size_t(1));
    dialog->reject();
    QCoreApplication::processEvents();
    // The store's answer reaches the list: Awa now owes 750.
    QTRY_COMPARE(shop.listedDue(u"Awa"_s), u"750"_s);

    // Opened again on the lowered balance, another amount: the settling of the earlier try
    // says what it found and stores nothing else.
    dialog = shop.open(u"Awa"_s, u"Facture"_s);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->totalLabel()->text(), u"XOF 250.0"_s);
    QPointer<ShowDuePaymentPopUp> shown(dialog);
    QVERIFY(!shop.submit(dialog, u"100"_s));
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->noticeLabel()->isVisible());
    QCOMPARE(dialog->noticeLabel()->text(), u"Le paiement précédent de 150 a été enregistré."_s);
    QCOMPARE(dialog->totalLabel()->text(), u"XOF 250.0"_s);
    // The 100 typed for the new payment is kept and applied to the current balance: 250 - 100 =
    // 150.
    QCOMPARE(dialog->restField()->text(), u"150.0"_s);
    QCOMPARE(shop.countOf(kDues), std::size_t(1));
    // After the settling there is one journal entry for the one stored payment, neither missing
    // nor doubled.
    QCOMPARE(shop.countOf(kJournal), std::size_t(1));
    QCOMPARE(shop.storedAt("Customers/c1/remainedBalance").get<std::string>(), std::string("250"));
    // The counter holds the next number to give out. It is at 2 because the 150 took number 1 and
    // the settling took none.
    QCOMPARE(shop.storedAt("Personal Information/dueInvoiceCounter").get<int>(), 2);

    // Confirmed, the 100 is stored as a collection of its own.
    QVERIFY(finish(dialog->submit()));
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(shop.app.overlay.text(), u"Ajouté avec succès"_s);
    QCOMPARE(shop.countOf(kDues), std::size_t(2));
    QCOMPARE(shop.countOf(kJournal), std::size_t(2));
    QCOMPARE(shop.storedAt("Customers/c1/due").get<std::string>(), std::string("650"));
    QCOMPARE(shop.storedAt("Customers/c1/remainedBalance").get<std::string>(), std::string("150"));
    QCOMPARE(shop.storedAt("Personal Information/dueInvoiceCounter").get<int>(), 3);
    QTRY_COMPARE(shop.listedDue(u"Awa"_s), u"650"_s);
}

// A number is reserved before the payment is written, so a refused write leaves it reserved
// without a record. The next collection, even for another customer, must take that number, so that
// the sequence has no gap.
void DueCollectionScreensTest::aNumberLeftUnusedGoesToTheNextCollection()
{
    DueShop shop;
    ShowDuePaymentPopUp* dialog = shop.open(u"Awa"_s, u"12"_s);
    QVERIFY(dialog);
    // Refused by the store: nothing written, number 1 reserved.
    shop.faults->refuseNextWrite(503, kDues);
    QVERIFY(!shop.submit(dialog, u"100"_s));
    QCOMPARE(shop.countOf(kDues), std::size_t(0));
    // The counter has moved from 1 to 2 although no payment exists: number 1 is reserved and
    // waiting.
    QCOMPARE(shop.storedAt("Personal Information/dueInvoiceCounter").get<int>(), 2);
    dialog->reject();
    QCoreApplication::processEvents();

    // Another party's due: the number left unused is its own.
    dialog = shop.open(u"Binta"_s, u"Facture"_s);
    QVERIFY(dialog);
    QVERIFY(shop.submit(dialog, u"100"_s));
    QCOMPARE(shop.countOf(kDues), std::size_t(1));
    const Json record = shop.storedAt(kDues).begin().value();
    QCOMPARE(record.at("invoiceNumber").get<std::string>(), std::string("1"));
    QCOMPARE(record.at("customerName").get<std::string>(), std::string("Binta"));
    // Still 2, since Binta's payment took the waiting number 1 and did not draw a new one.
    QCOMPARE(shop.storedAt("Personal Information/dueInvoiceCounter").get<int>(), 2);
}

// Unlike the refused write above, a full disk leaves the counter at 1 as well: not even a number
// is reserved. The dialog has to survive with its input, so that the same payment can be sent once
// there is room.
void DueCollectionScreensTest::aFullDiskKeepsTheDialogAndItsInput()
{
    // Before the shop's store opens its files, so that its disk can be made full.
    installFaultVfs();
    DueShop shop;
    ShowDuePaymentPopUp* dialog = shop.open(u"Awa"_s, u"12"_s);
    QVERIFY(dialog);
    {
        // The disk is full only inside this block, and submit() waits for the outcome before
        // leaving it; the counts and the second try below run with room again.
        const ArmedDiskFault full(DiskFault::Full);
        QVERIFY(!shop.submit(dialog, u"100"_s));
    }
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->receivedField()->text(), u"100"_s);
    QCOMPARE(shop.app.overlay.messageBarText(),
             u"Le disque du magasin est plein : libérez de la place, rien n'a été enregistré."_s);
    QCOMPARE(shop.countOf(kDues), std::size_t(0));
    QCOMPARE(shop.storedAt("Personal Information/dueInvoiceCounter").get<int>(), 1);

    // Room again: the same dialog stores what was typed.
    QPointer<ShowDuePaymentPopUp> shown(dialog);
    // Nothing is typed again: this succeeds only if the dialog kept the 100 through the failure.
    QVERIFY(finish(dialog->submit()));
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(shop.countOf(kDues), std::size_t(1));
    QCOMPARE(shop.storedAt(kDues).begin().value().at("invoiceNumber").get<std::string>(),
             std::string("1"));
}

QTEST_MAIN(DueCollectionScreensTest)
#include "due_collection_screens_test.moc"

void DueCollectionScreensTest::everyCaptionFitsItsColumn_data()
{
    // The side travels as a plain int, which QFETCH handles without registering the enum; the test
    // casts it back for setSide().
    QTest::addColumn<int>("side");
    QTest::newRow("customers") << int(DueList::Side::Customers);
    QTest::newRow("suppliers") << int(DueList::Side::Suppliers);
}

// "Type de partie" and the other captions are read whole, never cut by the next column.
void DueCollectionScreensTest::everyCaptionFitsItsColumn()
{
    QFETCH(int, side);
    DueShop shop;
    // Awa and Binta are both of the type "Détaillant", so this is the one party of the type
    // "Fournisseur".
    shop.store.seed({shop.owner.uid, "Customers", "c3"}, {{"customerName", "Diallo"},
                                                          {"phoneNumber", "7014"},
                                                          {"type", "Fournisseur"},
                                                          {"profilePicture", ""},
                                                          {"emailAddress", ""},
                                                          {"customerAddress", ""},
                                                          {"due", "45000"},
                                                          {"openingBalance", "0"},
                                                          {"remainedBalance", "0"}});
    // Seeded past the program: it comes by the stream of the parties.
    const auto& parties = shop.app.context.providers.allCustomerProvider;
    // Until the first data arrives data() is null, so it is tested before the records. The side is
    // switched only after c3 is known, so the table is shown with the new party already among the
    // data.
    QTRY_VERIFY(parties.data() &&
                std::any_of(parties.data()->records.cbegin(), parties.data()->records.cend(),
                            [](const CustomerModel& c) { return c.storeKey == u"c3"_s; }));
    shop.list->setSide(DueList::Side(side));
    QTRY_VERIFY(shop.list->table() != nullptr && shop.list->table()->isVisible());
    // Taken only after the side was set and the table was seen on screen, so the widths measured
    // belong to the side under test.
    QTableWidget* table = shop.list->table();
    QHeaderView* header = table->horizontalHeader();
    QVERIFY(header->isVisible());
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString caption = table->horizontalHeaderItem(c)->text();
        // sectionSizeHint() is the width the header needs for the whole caption, and a column of
        // exactly that width passes. On failure the message names the caption and both widths, so
        // the narrow column can be found without a screen.
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                 qPrintable(u"%1: %2 < %3"_s.arg(caption)
                                .arg(header->sectionSize(c))
                                .arg(header->sectionSizeHint(c))));
    }
}
