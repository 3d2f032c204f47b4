/*
 * Drives the ledger screen, its details dialog and the figures behind them, and compares the shown
 * texts with sums worked out by hand from seeded records. The screen tests start from a Shop,
 * which runs a store with one signed-in owner; records are seeded, the screen is shown, and the
 * test waits until it has settled before reading cards and rows. Details can be opened only once
 * the profile has loaded too, so those tests also wait on canShowDetails. Two tests near the end
 * leave the screen out and feed lists straight to LedgerFigures, comparing two ways of counting.
 * The test class has no fields: a test builds its own store, screen and records, so none depends
 * on what another left behind.
 */
#include "ui/report/ledger_screen.h"

#include "repository/live_collection.h"
#include "routine/due_collection.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/report_table.h"
#include "ui/routes.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/side_bar_widget.h"
#include "ui/shell/theme.h"
#include "ui/frame_fit.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;
using tq::store::Json;

namespace {

// The amounts are texts, not numbers as in sale() and purchase(), which lets a test store a due
// that does not read, such as "abc", and check that it is shown unchanged. `opening` and
// `remained` are separate fields because a collection lowers the second and leaves the first.
Json party(const std::string& name, const std::string& phone, const std::string& type,
           const std::string& due, const std::string& opening = "0",
           const std::string& remained = "0")
{
    return {{"customerName", name}, {"phoneNumber", phone},      {"type", type},
            {"profilePicture", ""}, {"emailAddress", ""},        {"customerAddress", ""},
            {"due", due},           {"openingBalance", opening}, {"remainedBalance", remained}};
}

// The customer's name is made from the phone, "Client 111" for "111", so it differs from the
// party's own name and a row shows which record its text came from. The date may be given without
// a time or as a word that is no date.
Json sale(const std::string& invoice, const std::string& phone, const std::string& type,
          double total, double due, const std::string& date = "2026-03-04 10:00:00.000",
          std::optional<bool> paid = std::nullopt)
{
    Json json = {{"customerName", "Client " + phone},
                 {"customerPhone", phone},
                 {"customerType", type},
                 {"invoiceNumber", invoice},
                 {"purchaseDate", date},
                 {"paymentType", "Espèces"},
                 {"totalAmount", total},
                 {"discountAmount", 0},
                 {"lossProfit", 0},
                 {"dueAmount", due},
                 {"returnAmount", 0},
                 {"productList", Json::array()}};
    // Left out of the record altogether when not given, which is different from false: the status
    // then has to be worked out from the due amount.
    if (paid)
        json["isPaid"] = *paid;
    return json;
}

// Always of type "Fournisseur" and named after the phone, "Fournisseur 444" for "444". It ties to
// a party through the phone alone, so a purchase under a phone that no party bears would be in no
// row.
Json purchase(const std::string& invoice, const std::string& phone, double total, double due,
              const std::string& date = "2026-03-05 09:00:00.000")
{
    return {{"customerName", "Fournisseur " + phone},
            {"customerPhone", phone},
            {"customerType", "Fournisseur"},
            {"invoiceNumber", invoice},
            {"purchaseDate", date},
            {"paymentType", "Chèque"},
            {"totalAmount", total},
            {"discountAmount", 0},
            {"dueAmount", due},
            {"returnAmount", 0}};
}

// The record that the details wait for: while it is not loaded, canShowDetails() is false and
// "Montrer >" opens nothing. Every Shop seeds it on construction.
Json profile()
{
    return {{"companyName", "Chez Awa"},   {"phoneNumber", "770000000"}, {"saleInvoiceCounter", 1},
            {"purchaseInvoiceCounter", 1}, {"dueInvoiceCounter", 1},     {"shopOpeningBalance", 0},
            {"remainingShopBalance", 1000}};
}

// A store, its owner and an application signed in as that owner. A screen takes app.context, so it
// is declared after its Shop and is destroyed before it.
struct Shop {
    Shop()
        : owner(store.signUpOwner("owner@example.com"))
        , app(store, dir.filePath(u"till.ini"_s))
    {
        app.signIn(owner);
        seed("Personal Information", "", profile());
    }
    // Writes straight into the store, past the application, and so stands for what another till
    // does. Without a key the value becomes the collection's whole node, as the profile needs;
    // with one it becomes a single record below it. Seeding a key that is already there is how the
    // tests change a record.
    void seed(const char* collection, const std::string& key, const Json& value)
    {
        if (key.empty())
            store.seed({owner.uid, collection}, value);
        else
            store.seed({owner.uid, collection, key}, value);
    }
    // Removed by another till; `collection` as it stands in an address.
    void remove(const std::string& collection, const std::string& key)
    {
        // Sent as a request in the owner's name, with the collection pasted into the path as it
        // comes: a name with a space has to arrive encoded, "Sales%20Transition", where seed()
        // takes "Sales Transition".
        store.send(owner, "DELETE", "/" + owner.uid + "/" + collection + "/" + key + ".json");
    }
    // Walk-in, retail, dealer and wholesale sales; two suppliers with their purchases.
    void seedParties()
    {
        // The figures expected across the tests follow from these records. Sales: 40 + 100 + 200 +
        // 300 + 7 = 647, of which 30 + 50 is due, so 567 is received. Purchases: 1000 + 500 =
        // 1500. Due by customers: 100 + 50 + 25.5 + 0 = 175.5, taken from the parties and not from
        // the sales. Due to suppliers: 300, since "abc" counts 0. Changing an amount here means
        // working those sums out again.
        seed("Customers", "-P1", party("Awa", "111", "Détaillant", "100", "500", "500"));
        seed("Customers", "-P2", party("Bakary", "222", "Marchand", "50"));
        seed("Customers", "-P3", party("Coumba", "333", "Grossiste", "25.5"));
        seed("Customers", "-P4", party("Sotiba", "444", "Fournisseur", "300"));
        seed("Customers", "-P5", party("Nestlé", "555", "Fournisseur", "abc"));
        seed("Customers", "-P6", party("Dior", "666", "Détaillant", "0"));
        seed("Sales Transition", "-S1", sale("1", "00", "Détaillant", 40, 0));
        seed("Sales Transition", "-S2", sale("2", "111", "Détaillant", 100, 30));
        seed("Sales Transition", "-S3", sale("3", "222", "Marchand", 200, 50));
        seed("Sales Transition", "-S4", sale("4", "333", "Grossiste", 300, 0));
        // The supplier's phone on a sale: its details list its purchases all the same.
        seed("Sales Transition", "-S5", sale("5", "444", "Détaillant", 7, 0));
        seed("Purchase Transition", "-A1", purchase("A1", "444", 1000, 300));
        seed("Purchase Transition", "-A2", purchase("A2", "555", 500, 0));
    }

    // The order of these members matters: they are built from the top down and destroyed from the
    // bottom up. The owner is signed up in the running store, and the application needs both the
    // store and the directory, so it comes last and goes first.
    QTemporaryDir dir;
    RunningStore store;
    Account owner;
    TestApp app;
};

// Leaving the loading state is not enough, because a failed read leaves it as well. Asking for the
// table's box and the cards too means that a settled screen has figures to read; a screen showing
// an error never counts as settled.
bool settled(const LedgerScreen& screen)
{
    return screen.slot()->shown() != ProviderSlot::Shown::Loading && screen.box() && screen.cards();
}

// The size is set before the screen is shown, so that the first layout is already made for it. The
// wait runs the event loop, which the answers of the store need in order to arrive.
void showAndSettle(LedgerScreen& screen, QSize size = {1440, 900})
{
    screen.resize(size);
    screen.show();
    QTRY_VERIFY_WITH_TIMEOUT(settled(screen), 10000);
}

// One column read from top to bottom, in the order of the rows. Comparing it whole checks the
// order and the number of rows along with the texts.
QStringList column(const ReportTableModel* model, int c)
{
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r)
        cells.append(model->text(r, c));
    return cells;
}

// One row read from left to right, including the columns whose text is empty, so that an index in
// the result is the column's index in the model.
QStringList rowOf(const ReportTableModel* model, int r)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells.append(model->text(r, c));
    return cells;
}

// Looks the name up in column 1 of the rows now listed, so it has to be asked again after the
// party type changes: "Sotiba" is row 3 under "Tout" and row 0 under "Fournisseur". Gives -1 when
// the name is not listed, and the first row when it is there twice.
int rowNamed(const LedgerScreen& screen, const QString& name)
{
    return int(column(screen.model(), 1).indexOf(name));
}

// A fixed present moment: 10 December 2026 at noon.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 12, 10), QTime(12, 0));
}

} // namespace

// QTest calls the private slots in the order they are declared. A slot whose name ends in _data
// fills a table first, and the slot of the same name then runs once for each of its rows.
class LedgerScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In test mode QStandardPaths gives locations of its own for settings and data, so a run does
    // not touch the files of the person running it. It is set before any test builds an
    // application.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void theCardsFollowThePartyType_data();
    void theCardsFollowThePartyType();
    void theRowsCarryEachPartysTotal();
    void aPartyAddedWhileOpenAppears();
    void anotherTillsRecordsAreFollowed();
    void aBuyersDetailsListItsSales();
    void aSuppliersDetailsListItsPurchases();
    void theDetailsHeadingsAndFiguresShowWhole();
    void thePeriodsCountFromThePresentMoment_data();
    void thePeriodsCountFromThePresentMoment();
    void theListFitsTheFrame_data();
    void theListFitsTheFrame();
    void aPeriodWithoutRecordsShowsTheEmptyState_data();
    void aPeriodWithoutRecordsShowsTheEmptyState();
    void theOpeningBalanceStaysAfterACollection();
    void withoutTheProfileMontrerDoesNothing();
    void damagedRecordsAreCounted();
    void aFailedReadShowsItsText();
    void theRouteOpensTheScreen();
    void aPageLeftOnATypeOpensAgainOnEveryParty();
    void figuresCountedInPartsAreThoseOfOnePass();
    void aSaleCountsUnderItsOwnPartyWhereverItsTextsLie();
    void aPageGoneLeavesItsFiguresOnlyToTheSameLists();
};

// A row gives the choice in the drop-down, then the cards and the party names it must lead to.
// Suppliers have two cards, buyers three, and "Tout" five, so the labels are checked along with
// the values.
void LedgerScreenTest::theCardsFollowThePartyType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("names");

    const QStringList buyerCards = {u"Vente totale"_s, u"Montant reçu"_s, u"Client dû"_s};
    // The walk-in sale (40) counts under "Tout" and "Détaillant"; the unreadable due "abc"
    // counts 0.
    QTest::newRow("Tout") << u"Tout"_s
                          << QStringList{u"XOF 647.0"_s, u"XOF 1500.0"_s, u"XOF 567.0"_s,
                                         u"XOF 175.5"_s, u"XOF 300.0"_s}
                          << QStringList{u"Vente totale"_s, u"Achat total"_s, u"Montant reçu"_s,
                                         u"Client dû"_s, u"Fournisseur dû"_s}
                          << QStringList{u"Awa"_s,    u"Bakary"_s, u"Coumba"_s,
                                         u"Sotiba"_s, u"Nestlé"_s, u"Dior"_s};
    // The type written on the sale decides, not the party behind its phone: 40 from the walk-in,
    // 100 from Awa and 7 from the sale bearing the supplier's phone make 147. Less the 30 still
    // due on Awa's sale, 117 is received. The last card is what Awa and Dior owe as parties, 100 +
    // 0.
    QTest::newRow("Détaillant") << u"Détaillant"_s
                                << QStringList{u"XOF 147.0"_s, u"XOF 117.0"_s, u"XOF 100.0"_s}
                                << buyerCards << QStringList{u"Awa"_s, u"Dior"_s};
    // The choice reads "Revendeur" while the records say "Marchand": Bakary and the sale of 200
    // must be found through that pair. With 50 due on it, 150 is received.
    QTest::newRow("Revendeur selects Marchand")
        << u"Revendeur"_s << QStringList{u"XOF 200.0"_s, u"XOF 150.0"_s, u"XOF 50.0"_s}
        << buyerCards << QStringList{u"Bakary"_s};
    QTest::newRow("Grossiste") << u"Grossiste"_s
                               << QStringList{u"XOF 300.0"_s, u"XOF 300.0"_s, u"XOF 25.5"_s}
                               << buyerCards << QStringList{u"Coumba"_s};
    QTest::newRow("Fournisseur") << u"Fournisseur"_s << QStringList{u"XOF 1500.0"_s, u"XOF 300.0"_s}
                                 << QStringList{u"Achat total"_s, u"Fournisseur dû"_s}
                                 << QStringList{u"Sotiba"_s, u"Nestlé"_s};
}

void LedgerScreenTest::theCardsFollowThePartyType()
{
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, names);
    Shop shop;
    shop.seedParties();
    LedgerScreen screen(shop.app.context);
    showAndSettle(screen);

    QVERIFY(screen.typeBox()->isVisible());
    QStringList choices;
    for (int i = 0; i < screen.typeBox()->count(); ++i)
        choices.append(screen.typeBox()->itemText(i));
    QCOMPARE(choices, (QStringList{u"Tout"_s, u"Détaillant"_s, u"Revendeur"_s, u"Grossiste"_s,
                                   u"Fournisseur"_s}));
    QCOMPARE(screen.typeBox()->currentText(), u"Tout"_s);
    // Setting the index from code does not emit textActivated, which Qt keeps for a choice made by
    // the user. The signal is therefore emitted by hand, and after the index, so that the box
    // already shows the type when the screen reacts.
    screen.typeBox()->setCurrentIndex(int(choices.indexOf(type)));
    Q_EMIT screen.typeBox()->textActivated(type);

    QCOMPARE(screen.selectedType(), type);
    QVERIFY(screen.cards()->isVisible());
    QCOMPARE(screen.cards()->values(), values);
    QCOMPARE(screen.cards()->labels(), labels);
    QVERIFY(screen.box()->table()->isVisible());
    QCOMPARE(column(screen.model(), 1), names);
    // Choosing a type also announces it in a toast, with the same text as the drop-down.
    QCOMPARE(shop.app.overlay.toastText(), type);
}

void LedgerScreenTest::theRowsCarryEachPartysTotal()
{
    Shop shop;
    shop.seedParties();
    LedgerScreen screen(shop.app.context);
    showAndSettle(screen);

    // Checks the consistency of the model on construction and again whenever the model signals a
    // change, and reports a broken rule as a failure of this test.
    QAbstractItemModelTester tester(screen.model());
    QStringList headers;
    for (int c = 0; c < screen.model()->columnCount(); ++c)
        headers.append(screen.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    QCOMPARE(headers, (QStringList{QString(), u"Nom"_s, u"Type de la partie"_s, u"Montant total"_s,
                                   u"Montant dû"_s, u"Détails >"_s}));
    // The two amounts are written differently on purpose: the total is a computed sum and has its
    // decimal, "100.0", while the due is the party's stored text, "100".
    QCOMPARE(rowOf(screen.model(), 0), (QStringList{u"1"_s, u"Awa"_s, u"Détaillant"_s, u"100.0"_s,
                                                    u"100"_s, u"Montrer >"_s}));
    QCOMPARE(rowOf(screen.model(), 1)[3], u"200.0"_s);
    // A supplier totals its purchases, not the sale bearing its phone.
    QCOMPARE(rowOf(screen.model(), 3).mid(1, 4),
             (QStringList{u"Sotiba"_s, u"Fournisseur"_s, u"1000.0"_s, u"300"_s}));
    // The due shows as stored, even when it does not read.
    QCOMPARE(rowOf(screen.model(), 4)[4], u"abc"_s);
    // No sales: 0 with its point zero. The walk-in sales are in no row.
    QCOMPARE(rowOf(screen.model(), 5)[3], u"0.0"_s);
    QCOMPARE(screen.model()->rowCount(), 6);

    // A type without parties shows the empty state.
    Shop empty;
    // The only party is a "Détaillant", so choosing "Grossiste" leaves nothing to list although
    // the shop is not empty.
    empty.seed("Customers", "-P1", party("Awa", "111", "Détaillant", "0"));
    LedgerScreen other(empty.app.context);
    showAndSettle(other);
    other.selectType(u"Grossiste"_s);
    QVERIFY(other.emptyView() && other.emptyView()->isVisible());
    QCOMPARE(other.emptyView()->findChild<QLabel*>(u"noDataMessage"_s)->text(),
             u"Aucune transaction trouvée"_s);
    QVERIFY(!other.box()->table()->isVisible());
    // Its first party, stored by another till, swaps the picture for the table: the page is
    // made again, on the type chosen.
    empty.seed("Customers", "-P2", party("Coumba", "333", "Grossiste", "25.5"));
    // The page is rebuilt while this waits, and model() may be null in between; hence the test on
    // the pointer before the row count.
    QTRY_VERIFY_WITH_TIMEOUT(other.model() && other.model()->rowCount() == 1, 10000);
    QVERIFY(!other.emptyView());
    QVERIFY(other.box()->table()->isVisible());
    QCOMPARE(other.typeBox()->currentText(), u"Grossiste"_s);
    // For a buyer's type the third card is what the customers owe. It comes from the new party's
    // due alone, since this shop has no sales at all.
    QCOMPARE(other.cards()->values()[2], u"XOF 25.5"_s);
    other.selectType(u"Tout"_s);
    QVERIFY(other.box()->table()->isVisible());
}

// Checks a refresh of the lists while a type other than "Tout" is chosen: the new party must
// appear and the choice must survive the reload.
void LedgerScreenTest::aPartyAddedWhileOpenAppears()
{
    Shop shop;
    shop.seedParties();
    LedgerScreen screen(shop.app.context);
    showAndSettle(screen);
    screen.selectType(u"Détaillant"_s);
    QCOMPARE(column(screen.model(), 1), (QStringList{u"Awa"_s, u"Dior"_s}));

    shop.seed("Customers", "-P7", party("Fatou", "777", "Détaillant", "10"));
    shop.seed("Sales Transition", "-S6", sale("6", "777", "Détaillant", 60, 10));
    shop.app.providers.allCustomerProvider.refresh();
    shop.app.providers.transitionProvider.refresh();
    // The reload may take the model away for a moment, so an absent model is read as an empty list
    // and the wait goes on.
    QTRY_COMPARE_WITH_TIMEOUT(screen.model() ? column(screen.model(), 1) : QStringList(),
                              (QStringList{u"Awa"_s, u"Dior"_s, u"Fatou"_s}), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(settled(screen), 10000);
    QCOMPARE(screen.selectedType(), u"Détaillant"_s);
    QCOMPARE(screen.typeBox()->currentText(), u"Détaillant"_s);
    // The party and its sale come by two streams: the sale may follow a moment later.
    QTRY_COMPARE(rowOf(screen.model(), 2)[3], u"60.0"_s);
    // The sale of 60 with 10 due moves the cards from 147, 117 and 100 to 207, 167 and 110. The
    // last step is the 10 that Fatou owes as a party, which only happens to equal the due on her
    // sale.
    QCOMPARE(screen.cards()->values(),
             (QStringList{u"XOF 207.0"_s, u"XOF 167.0"_s, u"XOF 110.0"_s}));
}

// While the screen shows, the sales, purchases and parties another till stores, changes or
// removes move the cards and rework the rows they touch; the widgets stay the same objects and
// an open details dialog stays as it opened.
void LedgerScreenTest::anotherTillsRecordsAreFollowed()
{
    Shop shop;
    shop.seedParties();
    LedgerScreen screen(shop.app.context);
    showAndSettle(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen.canShowDetails(0), 10000);
    // These pointers turn null when the object is destroyed. A plain pointer could still compare
    // equal if a new widget were made at the address of the old one, and the replacement would go
    // unnoticed.
    const QPointer<ReportCards> cards = screen.cards();
    const QPointer<ReportTableModel> model = screen.model();
    const QPointer<ReportTableView> table = screen.box()->table();
    const QPointer<QComboBox> typeBox = screen.typeBox();
    // True only while the objects met at the start are alive and still the ones the screen uses,
    // which tells rows updated in place from a page made again.
    const auto same = [&] {
        return cards && cards == screen.cards() && model == screen.model() &&
               table == screen.box()->table() && typeBox == screen.typeBox();
    };
    const auto totals = [&model] {
        return column(model, 3);
    };
    // Opened before the first change, with Awa's single sale in it. The changes below touch that
    // sale and that party, so a dialog that followed the lists would show it.
    LedgerDetailsDialog* details = screen.showDetails(rowNamed(screen, u"Awa"_s));
    QVERIFY(details && details->isVisible());
    QCOMPARE(details->model()->rowCount(), 1);

    shop.seed("Sales Transition", "-S6", sale("6", "111", "Détaillant", 60, 10));
    QTRY_COMPARE_WITH_TIMEOUT(totals()[0], u"160.0"_s, 10000);
    QVERIFY(same());
    // The sale adds 60 to the total and 60 - 10 = 50 to what is received. "Client dû" stays at
    // 175.5, because it sums the dues of the parties and no party has changed yet.
    QCOMPARE(cards->values(), (QStringList{u"XOF 707.0"_s, u"XOF 1500.0"_s, u"XOF 617.0"_s,
                                           u"XOF 175.5"_s, u"XOF 300.0"_s}));
    QVERIFY(details->isVisible());
    QCOMPARE(details->model()->rowCount(), 1);

    shop.seed("Purchase Transition", "-A3", purchase("A3", "444", 200, 200));
    QTRY_COMPARE_WITH_TIMEOUT(totals()[3], u"1200.0"_s, 10000);
    QCOMPARE(cards->values()[1], u"XOF 1700.0"_s);

    // A sale moved to another party leaves the first one's total for the other's.
    shop.seed("Sales Transition", "-S2", sale("2", "222", "Marchand", 100, 30));
    QTRY_COMPARE_WITH_TIMEOUT(totals().mid(0, 2), (QStringList{u"60.0"_s, u"300.0"_s}), 10000);
    // The sale changes hands and keeps its amount: Awa goes from 160 to 60 and Bakary from 200 to
    // 300, while the sum of all sales does not move.
    QCOMPARE(cards->values()[0], u"XOF 707.0"_s);
    shop.remove("Sales%20Transition", "-S3");
    QTRY_COMPARE_WITH_TIMEOUT(totals()[1], u"100.0"_s, 10000);
    // Removing Bakary's sale of 200, with 50 due, takes 200 off the total, 707 to 507, and 150 off
    // what is received, 617 to 467. His row keeps the 100 moved to him just before.
    QCOMPARE(cards->values(), (QStringList{u"XOF 507.0"_s, u"XOF 1700.0"_s, u"XOF 467.0"_s,
                                           u"XOF 175.5"_s, u"XOF 300.0"_s}));
    QVERIFY(same());

    shop.seed("Customers", "-P7", party("Fatou", "777", "Détaillant", "10"));
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 7, 10000);
    // A new party without sales still gets its row, numbered after the others, with a total of
    // "0.0" and its due as stored.
    QCOMPARE(rowOf(model, 6),
             (QStringList{u"7"_s, u"Fatou"_s, u"Détaillant"_s, u"0.0"_s, u"10"_s, u"Montrer >"_s}));
    QCOMPARE(cards->values()[3], u"XOF 185.5"_s);
    shop.seed("Customers", "-P1", party("Awa", "111", "Détaillant", "40", "500", "500"));
    QTRY_COMPARE_WITH_TIMEOUT(model->text(0, 4), u"40"_s, 10000);
    // Only the due was changed. The total must stay, as it comes from the sales and is not lost
    // when the party's record is replaced.
    QCOMPARE(model->text(0, 3), u"60.0"_s);
    shop.remove("Customers", "-P2");
    QTRY_COMPARE_WITH_TIMEOUT(
        column(model, 1),
        (QStringList{u"Awa"_s, u"Coumba"_s, u"Sotiba"_s, u"Nestlé"_s, u"Dior"_s, u"Fatou"_s}),
        10000);
    // The first column numbers the rows and is not stored with the party: after Bakary's row goes,
    // the rows below it move up and are numbered anew without a gap.
    QCOMPARE(column(model, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    // From 185.5, Awa's due falling from 100 to 40 takes off 60, and Bakary's removal takes off
    // his 50: 75.5 is left.
    QCOMPARE(cards->values()[3], u"XOF 75.5"_s);
    QVERIFY(same());
    QVERIFY(table->isVisible());
    QVERIFY(details->isVisible());
    // The dialog still shows the sale of 100 it opened with, although that sale now belongs to
    // Bakary.
    QCOMPARE(details->model()->text(0, 5), u"100.0"_s);
}

void LedgerScreenTest::aBuyersDetailsListItsSales()
{
    Shop shop;
    shop.seedParties();
    // A second sale for Awa, dated without a time and carrying the paid flag, to stand beside the
    // seeded one that has a time and no flag.
    shop.seed("Sales Transition", "-S7", sale("7", "111", "Détaillant", 50, 0, "2026-03-06", true));
    shop.app.window.show();
    // Given to the router as a page, and not built on the stack as elsewhere, because the invoices
    // opened from the dialog are pushed on that router and have to come back to this screen.
    auto* screen = new LedgerScreen(shop.app.context);
    shop.app.router.pushPage(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(screen->canShowDetails(0), 10000);
    // The link is drawn in the primary colour once the details can be opened, and in the muted one
    // while they cannot.
    QCOMPARE(
        screen->model()->data(screen->model()->index(0, 5), Qt::ForegroundRole).value<QColor>(),
        theme::primary());

    LedgerDetailsDialog* dialog = screen->showDetails(rowNamed(*screen, u"Awa"_s));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->width(), 820);
    QCOMPARE(dialog->windowTitle(), u"Détails du régistre"_s);
    QVERIFY(!dialog->isSupplier());
    QVERIFY(dialog->cards()->isVisible());
    QCOMPARE(dialog->cards()->labels(), (QStringList{u"Vente totale"_s, u"Montant reçu"_s,
                                                     u"Total dû"_s, u"Solde d'ouverture"_s}));
    // The first two cards are counted from the sales listed: 100 + 50 = 150, less the 30 due gives
    // 120. The other two are the party's stored due and opening balance, hence no decimal and a
    // due of 100, not 30.
    QCOMPARE(dialog->cards()->values(),
             (QStringList{u"XOF 150.0"_s, u"XOF 120.0"_s, u"XOF 100"_s, u"XOF 500"_s}));
    QVERIFY(dialog->nameLabel()->isVisible());
    QCOMPARE(dialog->nameLabel()->text(), u"Nom du client: Awa"_s);
    QCOMPARE(dialog->phoneLabel()->text(), u"Téléphone du client: 111"_s);
    QVERIFY(dialog->periodBox()->isVisible());
    QCOMPARE(dialog->periodBox()->currentText(), u"Tout"_s);
    QVERIFY(dialog->table()->isVisible());
    QAbstractItemModelTester tester(dialog->model());
    QStringList headers;
    for (int c = 0; c < dialog->model()->columnCount(); ++c)
        headers.append(dialog->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    QCOMPARE(headers,
             (QStringList{QString(), u"Date"_s, u"Facture"_s, u"Nom de la partie"_s,
                          u"Type de paiement"_s, u"Montant"_s, u"dû"_s, u"Status"_s, QString()}));
    // Store order; without the flag, a sale with a due is "Dû".
    QCOMPARE(rowOf(dialog->model(), 0),
             (QStringList{u"1"_s, u"2026-03-04"_s, u"2"_s, u"Client 111"_s, u"Espèces"_s,
                          u"100.0"_s, u"30.0"_s, u"Dû"_s, QString()}));
    QCOMPARE(rowOf(dialog->model(), 1).mid(1, 7),
             (QStringList{u"2026-03-06"_s, u"7"_s, u"Client 111"_s, u"Espèces"_s, u"50.0"_s,
                          u"0.0"_s, u"Payé"_s}));

    // "Imprimer" opens the sale's invoice on top; its "Annuler" comes back to the dialog.
    QMenu* menu = dialog->rowMenu(1);
    QCOMPARE(menu->actions().constFirst()->text(), u"Imprimer"_s);
    QVERIFY(menu->actions().constFirst()->isEnabled());
    menu->actions().constFirst()->trigger();
    auto* invoice = qobject_cast<SaleInvoice*>(shop.app.router.current());
    QVERIFY(invoice);
    QVERIFY(invoice->isVisible());
    // The dialog is hidden while the invoice is on top and not closed, so the same object can be
    // shown again after the pop.
    QVERIFY(!dialog->isVisible());
    shop.app.router.pop();
    QTRY_VERIFY(dialog->isVisible());
    delete menu;

    // A tap on a cell opens it too.
    QTest::mouseClick(dialog->table()->viewport(), Qt::LeftButton, {},
                      dialog->table()->visualRect(dialog->model()->index(0, 2)).center());
    QVERIFY(qobject_cast<SaleInvoice*>(shop.app.router.current()));
    shop.app.router.pop();
    QTRY_VERIFY(dialog->isVisible());

    dialog->closeButton()->click();
    // The screen lets go of the dialog some time after the click, once the event loop has run, so
    // this waits.
    QTRY_VERIFY(!screen->details());
}

void LedgerScreenTest::aSuppliersDetailsListItsPurchases()
{
    Shop shop;
    shop.seedParties();
    shop.seed("Purchase Transition", "-A3", purchase("A3", "444", 200, 200));
    shop.app.window.show();
    auto* screen = new LedgerScreen(shop.app.context);
    shop.app.router.pushPage(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(screen->canShowDetails(0), 10000);
    // The type is chosen before the row is looked up, as choosing it changes which parties are
    // listed and at which row.
    screen->selectType(u"Fournisseur"_s);

    LedgerDetailsDialog* dialog = screen->showDetails(rowNamed(*screen, u"Sotiba"_s));
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->isSupplier());
    QCOMPARE(dialog->cards()->labels(), (QStringList{u"Achat total"_s, u"Montant payé"_s,
                                                     u"Total dû"_s, u"Solde d'ouverture"_s}));
    // The purchases of 1000 and 200 make 1200; with 300 and 200 due on them, 700 is paid. The
    // third card is the 300 stored on the party and not the 500 due on the purchases.
    QCOMPARE(dialog->cards()->values(),
             (QStringList{u"XOF 1200.0"_s, u"XOF 700.0"_s, u"XOF 300"_s, u"XOF 0"_s}));
    // Its purchases, not the sale that bears its phone.
    QCOMPARE(column(dialog->model(), 2), (QStringList{u"A1"_s, u"A3"_s}));
    QCOMPARE(rowOf(dialog->model(), 1).mid(4, 4),
             (QStringList{u"Chèque"_s, u"200.0"_s, u"200.0"_s, u"Dû"_s}));
    // The same step as the "Imprimer" entry and the tap on a cell, called directly; for a supplier
    // it leads to the purchase invoice.
    QVERIFY(dialog->openRecord(0));
    auto* invoice = qobject_cast<PurchaseInvoice*>(shop.app.router.current());
    QVERIFY(invoice && invoice->isVisible());
    shop.app.router.pop();
    QTRY_VERIFY(dialog->isVisible());
}

void LedgerScreenTest::theDetailsHeadingsAndFiguresShowWhole()
{
    Shop shop;
    shop.seedParties();
    // A long amount in both money columns and a long invoice number, shown in a narrow window,
    // press the columns against each other.
    shop.seed("Purchase Transition", "-A3",
              purchase("123456", "444", 123456789.5, 123456789.5, "2026-12-12 09:00:00.000"));
    shop.app.window.resize(1024, 768);
    shop.app.window.show();
    auto* screen = new LedgerScreen(shop.app.context);
    shop.app.router.pushPage(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(screen->canShowDetails(0), 10000);
    screen->selectType(u"Fournisseur"_s);
    LedgerDetailsDialog* dialog = screen->showDetails(rowNamed(*screen, u"Sotiba"_s));
    QVERIFY(dialog && dialog->isVisible());
    ReportTableView* table = dialog->table();
    QVERIFY(table->isVisible());
    // The rows follow the order of the store, so the purchase under the last key, "-A3", is in the
    // last row.
    const int newest = dialog->model()->rowCount() - 1;
    QCOMPARE(dialog->model()->text(newest, 5), u"123456789.5"_s);
    const QFontMetrics heading(table->horizontalHeader()->font());
    int widths = 0;
    for (int column = 0; column < dialog->model()->columnCount(); ++column) {
        widths += table->columnWidth(column);
        const QString header =
            dialog->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The headings and the cells keep 6 pixels of padding on each side.
        QVERIFY2(table->columnWidth(column) >= heading.horizontalAdvance(header) + 12,
                 qPrintable(header));
        // Only the date and the two amounts must show whole in the cells; the headings are checked
        // for every column.
        if (column != 1 && column != 5 && column != 6)
            continue;
        // The table's font is taken with the weight the cell itself asks for, since bold figures
        // are wider and measuring them in the plain font would let a cut figure pass.
        QFont font = table->font();
        font.setBold(
            dialog->model()->index(newest, column).data(Qt::FontRole).value<QFont>().bold());
        const QString cell = dialog->model()->text(newest, column);
        QVERIFY2(table->columnWidth(column) >= QFontMetrics(font).horizontalAdvance(cell) + 12,
                 qPrintable(cell));
    }
    // Widening the columns until the texts fit is not enough: together they must stay within the
    // visible part of the table, or it would have to be scrolled sideways.
    QVERIFY(widths <= table->viewport()->width());
}

void LedgerScreenTest::thePeriodsCountFromThePresentMoment_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QStringList>("invoices");
    QTest::addColumn<QStringList>("cards");

    // All seven sales of Awa: 1 + 2 + 12 + 8 + 16 + 24 + 32 = 95, less the 10 due on "edge" gives
    // 85. The amounts differ from one another, so a sale wrongly let in or left out shows in the
    // total. The invoices come in the order of their keys, which puts "micro" last.
    QTest::newRow("Tout") << u"Tout"_s << QStringList{u"in"_s,    u"out"_s, u"edge"_s, u"bad"_s,
                                                      u"today"_s, u"old"_s, u"micro"_s}
                          << QStringList{u"XOF 95.0"_s, u"XOF 85.0"_s};
    // 6 days 23 hours ago is in, 7 days 1 minute ago and the boundary moment are out.
    QTest::newRow("7") << u"7"_s << QStringList{u"in"_s, u"today"_s, u"micro"_s}
                       << QStringList{u"XOF 49.0"_s, u"XOF 49.0"_s};
    // Fifteen days take in "out" and "edge": 49 + 2 + 12 = 63, and 53 is received. "old" is 39
    // days back, so thirty days give the same list, and "bad", whose date does not read, is found
    // under "Tout" only.
    QTest::newRow("15") << u"15"_s
                        << QStringList{u"in"_s, u"out"_s, u"edge"_s, u"today"_s, u"micro"_s}
                        << QStringList{u"XOF 63.0"_s, u"XOF 53.0"_s};
    QTest::newRow("30") << u"30"_s
                        << QStringList{u"in"_s, u"out"_s, u"edge"_s, u"today"_s, u"micro"_s}
                        << QStringList{u"XOF 63.0"_s, u"XOF 53.0"_s};
}

void LedgerScreenTest::thePeriodsCountFromThePresentMoment()
{
    QFETCH(QString, period);
    QFETCH(QStringList, invoices);
    QFETCH(QStringList, cards);
    Shop shop;
    shop.seed("Customers", "-P1", party("Awa", "111", "Détaillant", "0"));
    shop.seed("Sales Transition", "-S1",
              sale("in", "111", "Détaillant", 1, 0, "2026-12-03 13:00:00.000"));
    shop.seed("Sales Transition", "-S2",
              sale("out", "111", "Détaillant", 2, 0, "2026-12-03 11:59:00.000"));
    shop.seed("Sales Transition", "-S3",
              sale("edge", "111", "Détaillant", 12, 10, "2026-12-03 12:00:00.000"));
    shop.seed("Sales Transition", "-S4", sale("bad", "111", "Détaillant", 8, 0, "hier"));
    shop.seed("Sales Transition", "-S5",
              sale("today", "111", "Détaillant", 16, 0, "2026-12-10 11:59:59.999"));
    shop.seed("Sales Transition", "-S6", sale("old", "111", "Détaillant", 24, 0, "2026-11-01"));
    // A microsecond after the boundary is after it.
    shop.seed("Sales Transition", "-S8",
              sale("micro", "111", "Détaillant", 32, 0, "2026-12-03 12:00:00.000001"));
    // Recent enough for every period, but under another phone: its 1000 would stand out in the
    // cards if the details did not keep to the party.
    shop.seed("Sales Transition", "-S7",
              sale("other", "222", "Détaillant", 1000, 0, "2026-12-09 12:00:00.000"));
    LedgerScreen screen(shop.app.context);
    // The clock is set before the screen is shown, so that no period is counted from the real
    // time. With noon on 10 December as now, seven days go back to noon on 3 December.
    screen.setClock(fixedNow);
    showAndSettle(screen, {1024, 768});
    QTRY_VERIFY_WITH_TIMEOUT(screen.canShowDetails(0), 10000);
    LedgerDetailsDialog* dialog = screen.showDetails(0);
    QVERIFY(dialog && dialog->isVisible());
    // Kept to compare with later: the dialog must come back to exactly these texts when the period
    // is "Tout" again.
    const QStringList atOpening = dialog->cards()->values();
    QCOMPARE(atOpening.mid(0, 2), (QStringList{u"XOF 95.0"_s, u"XOF 85.0"_s}));

    // As with the party type, setting the text from code does not count as a choice by the user,
    // so the signal is emitted by hand after it.
    dialog->periodBox()->setCurrentText(period);
    Q_EMIT dialog->periodBox()->textActivated(period);
    QCOMPARE(dialog->period(), period);
    QCOMPARE(column(dialog->model(), 2), invoices);
    QCOMPARE(dialog->cards()->values().mid(0, 2), cards);
    // The due and the opening balance belong to the party and not to a period, so they stay while
    // the totals move.
    QCOMPARE(dialog->cards()->values().mid(2), atOpening.mid(2));
    // "Tout" afterwards restores the totals of the opening.
    dialog->choosePeriod(u"Tout"_s);
    QCOMPARE(dialog->cards()->values(), atOpening);
    // Eight sales are seeded, and the one under the other phone is never listed here.
    QCOMPARE(dialog->model()->rowCount(), 7);
}

void LedgerScreenTest::theListFitsTheFrame_data()
{
    // Shared with other screens: it adds the "window" column that the test fetches, with the sizes
    // to try.
    addWindowRows();
}

void LedgerScreenTest::theListFitsTheFrame()
{
    QFETCH(QSize, window);
    Shop shop;
    // The widest a shop meets: seven-digit amounts, a name of 55 characters, 10-digit phones.
    const std::string name(55, 'W');
    shop.seed("Customers", "-P1", party(name, "0505050505", "Détaillant", "9876543"));
    shop.seed("Customers", "-P2", party("Sotiba", "0707070707", "Fournisseur", "8765432"));
    shop.seed(
        "Sales Transition", "-S1",
        sale("9999", "0505050505", "Détaillant", 9876543.5, 8765432.5, "2026-12-03 13:00:00.000"));
    LedgerScreen screen(shop.app.context);
    showAndSettle(screen, window);
    // Lets the layout requests still waiting in the event queue be carried out, so that the widths
    // measured next are the final ones.
    QCoreApplication::processEvents();
    QVERIFY2(keepsTheFrameWidth(*screen.frame()),
             qPrintable(QString::number(screen.frame()->contentArea()->width())));
    // "Montrer >" stands inside the content area.
    QVERIFY(lastColumnInside(*screen.frame(), *screen.box()->table()));
}

void LedgerScreenTest::aPeriodWithoutRecordsShowsTheEmptyState_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<bool>("empty");

    // The only sale is 70 days before the fixed present, so it is listed under "Tout" and falls
    // outside 7 and 30 days alike.
    QTest::newRow("Tout: the old sale") << u"Tout"_s << false;
    QTest::newRow("7: none") << u"7"_s << true;
    QTest::newRow("30: none") << u"30"_s << true;
}

void LedgerScreenTest::aPeriodWithoutRecordsShowsTheEmptyState()
{
    QFETCH(QString, period);
    QFETCH(bool, empty);
    Shop shop;
    shop.seed("Customers", "-P1", party("Awa", "111", "Détaillant", "0"));
    shop.seed("Sales Transition", "-S1",
              sale("old", "111", "Détaillant", 24, 0, "2026-10-01 09:00:00.000"));
    LedgerScreen screen(shop.app.context);
    screen.setClock(fixedNow);
    showAndSettle(screen, {1024, 768});
    QTRY_VERIFY_WITH_TIMEOUT(screen.canShowDetails(0), 10000);
    LedgerDetailsDialog* dialog = screen.showDetails(0);
    QVERIFY(dialog && dialog->isVisible());
    dialog->choosePeriod(period);
    QCOMPARE(dialog->model()->rowCount(), empty ? 0 : 1);
    // Unlike the screen, which has no empty view while it lists parties, the dialog has one in
    // both cases and only shows or hides it; hence the pointer is checked apart from the
    // visibility.
    QVERIFY(dialog->emptyView());
    QCOMPARE(dialog->emptyView()->isVisible(), empty);
    QCOMPARE(dialog->table()->isVisible(), !empty);
    if (empty)
        QCOMPARE(dialog->emptyView()->findChild<QLabel*>(u"noDataMessage"_s)->text(),
                 u"Aucune transaction trouvée"_s);
    // Back to every sale, the table comes back.
    dialog->choosePeriod(u"Tout"_s);
    QVERIFY(dialog->table()->isVisible());
    QVERIFY(!dialog->emptyView()->isVisible());
}

// A collection of 200 on an opening balance of 500 must lower what remains and what is due to 300,
// and leave the opening balance shown at 500.
void LedgerScreenTest::theOpeningBalanceStaysAfterACollection()
{
    Shop shop;
    shop.seed("Customers", "-P1", party("Awa", "111", "Détaillant", "500", "500", "500"));
    DueCollection collection(shop.app.clients.rest, shop.app.state, shop.app.routines);
    DueCollection::Request request;
    request.partyKey = u"-P1"_s;
    request.target = DueCollection::Target::OpeningBalance;
    request.received = Money::fromWhole(200);
    request.paymentType = u"Espèce (Cash)"_s;
    // The collection is finished before the screen is built, so the screen reads the party as it
    // stands afterwards.
    const Result<DueTransactionModel> done = finish(collection.collect(request));
    QVERIFY2(done, done ? "" : qPrintable(done.error().message));
    const Json stored =
        shop.store.send(shop.owner, "GET", "/" + shop.owner.uid + "/Customers/-P1.json").json();
    // Read back from the store to make sure that the collection did lower the remainder; without
    // this, a collection that changed nothing would let the card below show 500 as well.
    QCOMPARE(QString::fromStdString(stored["remainedBalance"].get<std::string>()), u"300"_s);

    LedgerScreen screen(shop.app.context);
    showAndSettle(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen.canShowDetails(0), 10000);
    LedgerDetailsDialog* dialog = screen.showDetails(0);
    QVERIFY(dialog && dialog->cards()->isVisible());
    QCOMPARE(dialog->cards()->labels()[3], u"Solde d'ouverture"_s);
    QCOMPARE(dialog->cards()->values()[3], u"XOF 500"_s);
    QCOMPARE(dialog->cards()->values()[2], u"XOF 300"_s);
}

void LedgerScreenTest::withoutTheProfileMontrerDoesNothing()
{
    Shop shop;
    shop.seedParties();
    LedgerScreen screen(shop.app.context);
    showAndSettle(screen);
    // The profile must be there before it is taken away; otherwise the reset would come before the
    // first load and test nothing.
    QTRY_VERIFY_WITH_TIMEOUT(shop.app.providers.profileDetailsProvider.data(), 10000);
    shop.app.providers.profileDetailsProvider.reset();
    // The checks up to the next wait run without returning to the event loop, so the profile
    // cannot come back between them.
    QVERIFY(!screen.canShowDetails(0));
    QCOMPARE(screen.model()->data(screen.model()->index(0, 5), Qt::ForegroundRole).value<QColor>(),
             theme::textMuted());
    QVERIFY(!screen.showDetails(0));
    QVERIFY(!screen.details());
    // Watched, it loads again: the link works once it is there.
    QTRY_VERIFY_WITH_TIMEOUT(screen.canShowDetails(0), 10000);
    QVERIFY(screen.showDetails(0));
}

void LedgerScreenTest::damagedRecordsAreCounted()
{
    Shop shop;
    shop.seedParties();
    // One kind of damage for each place: a list, a number and a text where a record is expected,
    // and a party that has no phone.
    shop.seed("Sales Transition", "-X1", Json::array({1, 2}));
    shop.seed("Purchase Transition", "-X1", 7);
    shop.seed("Purchase Transition", "-X2", "illisible");
    shop.seed("Customers", "-X1", Json{{"customerName", "Sans téléphone"}});
    LedgerScreen screen(shop.app.context);
    showAndSettle(screen);
    QStringList texts;
    for (QLabel* label : screen.skippedLabels()) {
        QVERIFY(label->isVisible());
        texts.append(label->text());
    }
    QCOMPARE(texts, (QStringList{u"Ventes illisibles non affichées : 1"_s,
                                 u"Achats illisibles non affichés : 2"_s,
                                 u"Parties illisibles non affichées : 1"_s}));
    // The six good parties are still listed. The damaged one is counted in its label and takes no
    // row.
    QCOMPARE(screen.model()->rowCount(), 6);
}

void LedgerScreenTest::aFailedReadShowsItsText()
{
    // Working on a node that is not the shop's own: every read is refused.
    Shop shop;
    // The owner stays signed in but works on the node of another account, which the store does not
    // let this owner read.
    RunningStore& store = shop.store;
    const Account other = store.signUpOwner("other@example.com");
    shop.app.signIn(shop.owner, QString::fromStdString(other.uid));
    LedgerScreen screen(shop.app.context);
    screen.resize(1024, 768);
    screen.show();
    // settled() cannot serve here, as a page with an error has no cards; the state of the slot is
    // awaited instead.
    QTRY_COMPARE_WITH_TIMEOUT(screen.slot()->shown(), ProviderSlot::Shown::Error, 10000);
    QVERIFY(!screen.slot()->errorText().isEmpty());
    // Without data there is no choice of type to offer, but the side bar stays, so the user can
    // still go elsewhere.
    QVERIFY(!screen.typeBox());
    QVERIFY(screen.frame()->sideBar()->isVisible());
}

void LedgerScreenTest::theRouteOpensTheScreen()
{
    Shop shop;
    registerRoutes(shop.app.context);
    shop.app.window.show();
    QWidget* page = shop.app.router.push(u"/ledger"_s);
    QVERIFY(page);
    auto* screen = page->findChild<LedgerScreen*>();
    // findChild() looks only below the page, so when the page is itself the ledger screen it finds
    // nothing, and the cast takes over.
    if (!screen)
        screen = qobject_cast<LedgerScreen*>(page);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    QVERIFY(screen->isVisible());
    QVERIFY(screen->frame()->sideBar()->isVisible());

    // A shop apart from the first, whose user is signed in again with the ledger permission taken
    // away. The route is only resolved, not pushed, which is enough to learn that it is refused.
    Shop clerk;
    Permissions role;
    role.ledgerPermission = false;
    clerk.app.signIn(clerk.owner, {}, role);
    registerRoutes(clerk.app.context);
    QCOMPARE(clerk.app.router.resolve(u"/ledger"_s), Router::Outcome::Refused);
}

// Left on one party type, the page is kept: opened again it is the same page, on every party,
// its drop-down saying so, its rows those of a page made now. Left with a party's details
// open, it is made anew.
void LedgerScreenTest::aPageLeftOnATypeOpensAgainOnEveryParty()
{
    Shop shop;
    shop.seedParties();
    const auto [page, screen] = shop.app.openOverAPage<LedgerScreen>(u"/ledger"_s);
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(settled(*screen), 10000);
    screen->selectType(u"Fournisseur"_s);
    QCOMPARE(column(screen->model(), 1), (QStringList{u"Sotiba"_s, u"Nestlé"_s}));
    shop.app.router.pop();
    QCOMPARE(shop.app.router.keptPage(u"/ledger"_s), page);

    // The same pointer as before shows that the page was taken out again and not rebuilt; its type
    // is back to "Tout" although it was left on "Fournisseur".
    QCOMPARE(shop.app.router.push(u"/ledger"_s), page);
    QCOMPARE(screen->selectedType(), u"Tout"_s);
    QVERIFY(screen->typeBox()->isVisible());
    QCOMPARE(screen->typeBox()->currentText(), u"Tout"_s);
    QVERIFY(screen->box()->table()->isVisible());
    QVERIFY(screen->cards()->isVisible());
    // Built now from the same lists, as the measure of what the reopened page should show.
    LedgerScreen fresh(shop.app.context);
    showAndSettle(fresh);
    QCOMPARE(shownFigures(*screen), shownFigures(fresh));

    QPointer<LedgerDetailsDialog> details = screen->showDetails(0);
    QVERIFY(details);
    // The dialog is hidden without being closed through its button, and its page must still not be
    // kept. The pointer taken next turns null once that page is destroyed, which may happen a
    // little after the pop.
    details->hide();
    const QPointer<QWidget> left = page;
    shop.app.router.pop();
    QCOMPARE(shop.app.router.keptPage(u"/ledger"_s), nullptr);
    QTRY_VERIFY(left.isNull());
}

// Enough sales to be counted in parts side by side: the cards and each party's records are
// those of one pass over the list, and stay so as sales come, go and change between and
// inside the parts.
void LedgerScreenTest::figuresCountedInPartsAreThoseOfOnePass()
{
    const PoolThreads threads(4);
    const QStringList types = {u"Détaillant"_s, u"Marchand"_s, u"Grossiste"_s};
    QList<CustomerModel> parties;
    for (int i = 0; i < 40; ++i) {
        CustomerModel party;
        party.storeKey = u"-P%1"_s.arg(i, 3, 10, QChar(u'0'));
        party.customerName = u"Partie %1"_s.arg(i);
        party.phoneNumber = u"07%1"_s.arg(i, 6, 10, QChar(u'0'));
        // Every eighth party is a supplier, numbers 0, 8, 16, 24 and 32, and the others take the
        // three buyer types in turn.
        party.type = i % 8 == 0 ? u"Fournisseur"_s : types.at(i % 3);
        party.dueAmount = QString::number(i * 10);
        parties.append(party);
    }
    // Builds sale n for a party, or for the walk-in customer when the index is negative. The
    // totals run from 100 to 149 and every fifth number has 20 due: sale 20 for party 10 is 120
    // with 20 due, of type "Marchand". The keys are padded with zeros, so that their order as text
    // is the order of the numbers.
    const auto saleFor = [&](int n, int partyIndex) {
        SaleTransactionModel sale;
        sale.storeKey = u"-S%1"_s.arg(n, 6, 10, QChar(u'0'));
        const bool walkIn = partyIndex < 0;
        // The reference is bound even for a walk-in, so the index is raised to 0 to stay within
        // the list; the party found is then not used.
        const CustomerModel& party = parties.at(std::max(partyIndex, 0));
        sale.customerPhone = walkIn ? u"00"_s : party.phoneNumber;
        sale.customerType = walkIn ? types.at(0) : party.type;
        sale.totalAmount = Money::fromWhole(100 + n % 50);
        sale.dueAmount = Money::fromWhole(n % 5 == 0 ? 20 : 0);
        return sale;
    };
    QList<SaleTransactionModel> sales;
    // Only even numbers, 20000 sales in all, which leaves a free key between any two for a sale to
    // be put in later. One in three is a walk-in sale; the rest go round the parties.
    for (int n = 0; n < 40000; n += 2)
        sales.append(saleFor(n, n % 6 == 0 ? -1 : (n / 2) % 40));
    QList<PurchaseTransactionModel> purchases;
    for (int n = 0; n < 50; ++n) {
        PurchaseTransactionModel bought;
        bought.storeKey = u"-B%1"_s.arg(n, 3, 10, QChar(u'0'));
        // Steps of eight land on the suppliers alone, so each of the five gets ten purchases.
        bought.customerPhone = parties.at((n * 8) % 40).phoneNumber;
        bought.totalAmount = Money::fromWhole(1000 + n);
        purchases.append(bought);
    }
    // Every card of every type, and every party's records.
    const auto figuresOf = [&](const LedgerFigures& figures) {
        QStringList out;
        for (const QString& type : ledgerPartyTypes()) {
            const LedgerCards cards = figures.cards(type);
            for (const std::optional<Money>& card :
                 {cards.totalSale, cards.totalPurchase, cards.received, cards.customerDue,
                  cards.supplierDue})
                out.append(card ? QString::number(card->hundredths()) : u"-"_s);
        }
        // Walk-in sales belong to no party in the list, so a party with the phone "00" is made up
        // here to read their records too.
        CustomerModel walkIn;
        walkIn.phoneNumber = u"00"_s;
        for (const CustomerModel& party : parties + QList<CustomerModel>{walkIn}) {
            const PartyRecords& own = figures.recordsOf(party);
            out.append(party.phoneNumber + u": "_s + QString::number(own.total.hundredths()) +
                       u" "_s + own.keys.join(u','));
        }
        return out;
    };

    // One pass, sale by sale: the figures of no sale, each sale then followed as it comes.
    LedgerFigures oneByOne(parties, {}, purchases);
    QStringList keys;
    for (const SaleTransactionModel& sale : sales)
        keys.append(sale.storeKey);
    oneByOne.followSales(sales, keys);
    LedgerFigures inParts(parties, sales, purchases);
    QCOMPARE(figuresOf(inParts), figuresOf(oneByOne));

    // Sales stored between two parts and before the first, one removed from the middle of a
    // part, another moved to the walk-in customer, one after the last.
    QList<SaleTransactionModel> changed = sales;
    changed.insert(changed.size() / 2, saleFor(19999, 3));
    changed.insert(0, saleFor(1, 5));
    // The key begins with "-R", which comes before every "-S", so the sale belongs in front of the
    // first one.
    changed[0].storeKey = u"-R000000"_s;
    // The removed sale is gone from the list, and its key among those touched is all that tells
    // the figures to take it out.
    const QString removed = changed.takeAt(changed.size() / 4).storeKey;
    // A reference into the list, good only until the list next grows or moves. Its key is
    // therefore read into `touched` before the last sale is appended.
    SaleTransactionModel& moved = changed[changed.size() * 3 / 4];
    moved.customerPhone = u"00"_s;
    moved.customerType = types.at(0);
    const QStringList touched = {saleFor(19999, 3).storeKey, u"-R000000"_s, removed, moved.storeKey,
                                 saleFor(40001, 7).storeKey};
    changed.append(saleFor(40001, 7));
    // The appended sale and the inserted ones must stand in the store's own key order, the order
    // in which the list is handed over elsewhere.
    std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) {
        return livetree::keyBefore(a.storeKey, b.storeKey);
    });
    // The figures already counted are brought up to date from the touched keys, and must equal
    // those counted from nothing over the changed list.
    inParts.followSales(changed, touched);
    QCOMPARE(figuresOf(inParts), figuresOf(LedgerFigures(parties, changed, purchases)));

    // The sales just stored change again: each is found where it was put.
    for (SaleTransactionModel& sale : changed) {
        if (touched.contains(sale.storeKey))
            sale.totalAmount = sale.totalAmount + Money::fromWhole(1000);
    }
    inParts.followSales(changed, touched);
    QCOMPARE(figuresOf(inParts), figuresOf(LedgerFigures(parties, changed, purchases)));
}

// The count keeps a copy of each phone and type it meets, found again by where the text lies
// in memory. A sale's phone and type lying 4 KB apart (as decoded texts may) still count as
// themselves: the sale under its party, its amount under its type.
void LedgerScreenTest::aSaleCountsUnderItsOwnPartyWhereverItsTextsLie()
{
    // A QChar takes two bytes, so 2048 of them are the 4 KB between the two texts. The list is
    // declared before the sale and not changed after the texts are taken, because they point into
    // it.
    QList<QChar> memory(4096, QChar(u' '));
    const QString phoneText = u"0700000001"_s;
    const QString typeText = u"Grossiste"_s;
    std::copy(phoneText.cbegin(), phoneText.cend(), memory.begin());
    std::copy(typeText.cbegin(), typeText.cend(), memory.begin() + 2048);
    CustomerModel party;
    party.storeKey = u"-P1"_s;
    party.customerName = u"Coumba"_s;
    party.phoneNumber = phoneText;
    party.type = typeText;
    SaleTransactionModel sale;
    sale.storeKey = u"-S1"_s;
    // fromRawData() makes a string over these characters without copying them, which is what fixes
    // where the text lies; an ordinary copy would be put wherever memory is free.
    sale.customerPhone = QString::fromRawData(memory.constData(), phoneText.size());
    sale.customerType = QString::fromRawData(memory.constData() + 2048, typeText.size());
    sale.totalAmount = Money::fromWhole(300);
    const LedgerFigures figures({party}, {sale}, {});
    // The party holds its phone and type in other memory, so the sale can reach it only if the
    // texts are compared by what they say.
    QCOMPARE(figures.recordsOf(party).keys, QStringList{u"-S1"_s});
    QCOMPARE(figures.recordsOf(party).total, Money::fromWhole(300));
    QCOMPARE(figures.cards(u"Grossiste"_s).totalSale, std::optional(Money::fromWhole(300)));
    QCOMPARE(figures.cards(u"Tout"_s).totalSale, std::optional(Money::fromWhole(300)));
}

// A page that goes leaves its figures to the next page made on the same lists; a sale, a
// purchase or a party changed meanwhile has the next page count them again.
void LedgerScreenTest::aPageGoneLeavesItsFiguresOnlyToTheSameLists()
{
    Shop shop;
    shop.seedParties();
    ProviderScope& p = shop.app.context.providers;
    // Another screen follows the lists all along.
    const ProviderWatch followed[] = {p.allCustomerProvider.watch(), p.transitionProvider.watch(),
                                      p.purchaseTransitionProvider.watch()};
    // The figures left behind are an object with this name below the provider of the sales.
    // Finding it or not tells whether they are still kept.
    const auto kept = [&p] {
        return p.transitionProvider.findChild<QObject*>(u"keptLedgerFigures"_s) != nullptr;
    };
    auto page = std::make_unique<LedgerScreen>(shop.app.context);
    showAndSettle(*page);
    const QStringList first = shownFigures(*page);
    // The old page is destroyed before the next is made, since it is on going that it leaves its
    // figures.
    page.reset();
    QVERIFY(kept());
    page = std::make_unique<LedgerScreen>(shop.app.context);
    showAndSettle(*page);
    QCOMPARE(shownFigures(*page), first);

    struct Change {
        const char* collection;
        std::string key;
        Json value;
        int row;
        int column;
        QString shown; // the row's cell in the table, or the card's value with a row of -1
    };
    // The changes add up, one page after the other, and each touches a different list: Awa's sales
    // go from 100 to 160, and Sotiba's purchases from 1000 to 1200.
    const Change changes[] = {
        {"Sales Transition", "-S6", sale("6", "111", "Détaillant", 60, 10), 0, 3, u"160.0"_s},
        {"Purchase Transition", "-A3", purchase("A3", "444", 200, 200), 3, 3, u"1200.0"_s},
        // Awa owes 40 instead of 100: "Client dû" is 115.5.
        {"Customers", "-P1", party("Awa", "111", "Détaillant", "40", "500", "500"), -1, 3,
         u"XOF 115.5"_s},
    };
    for (const Change& change : changes) {
        page.reset();
        QVERIFY(kept());
        shop.seed(change.collection, change.key, change.value);
        // Waits until the change has arrived and the kept figures have been dropped. A page made
        // sooner could still find the old lists, and the figures that go with them.
        QTRY_VERIFY_WITH_TIMEOUT(!kept(), 10000);
        page = std::make_unique<LedgerScreen>(shop.app.context);
        showAndSettle(*page);
        const QString shown = change.row < 0 ? page->cards()->values().value(change.column)
                                             : page->model()->text(change.row, change.column);
        QCOMPARE(shown, change.shown);
    }
}

QTEST_MAIN(LedgerScreenTest)
#include "ledger_screen_test.moc"
