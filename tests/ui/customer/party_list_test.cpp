/*
 * Checks the lists of customers, suppliers and dues: which parties a search shows, when a party
 * may be removed, and whether wide contents fit the table. Search and row selection are tested as
 * plain functions on parties built in memory. Removal and layout seed a running store first, sign
 * the owner in, then wait for the list to load before touching its table.
 */
#include "ui/customer/party_list.h"

#include "ui/customer/due_list.h"

#include "ui/shell/overlay.h"
#include "ui/ui_test_support.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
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

using Side = PartyList::Side;

CustomerModel partyOf(const QString& name, const QString& phone, const QString& type,
                      const QString& due)
{
    CustomerModel party;
    party.customerName = name;
    party.phoneNumber = phone;
    party.type = type;
    party.dueAmount = due;
    party.emailAddress = name.toLower() + u"@example.com"_s;
    party.customerAddress = u"Rue 12, Dakar"_s;
    return party;
}

// The same kind of party as the store holds it. Amounts are texts, which lets a test seed a due
// such as "abc" or "-0".
Json stored(const std::string& name, const std::string& phone, const std::string& type,
            const std::string& due)
{
    return {{"customerName", name}, {"phoneNumber", phone},  {"type", type},
            {"profilePicture", ""}, {"emailAddress", ""},    {"customerAddress", ""},
            {"due", due},           {"openingBalance", "0"}, {"remainedBalance", "0"}};
}

} // namespace

class PartyListTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void search_data();
    void search();
    void sidesAndPhoneKeys();
    void removal_data();
    void removal();
    void theWidestPartiesShowWhole_data();
    void theWidestPartiesShowWhole();
};

void PartyListTest::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("shown");

    // The side travels through the data table as an int, and search() casts it back.
    const int customers = int(Side::Customers);
    const int suppliers = int(Side::Suppliers);
    // The party: "Awa Diop", "70 12 34", "Détaillant", due "150", "awa diop@example.com".
    QTest::newRow("empty search") << QString() << customers << true;
    QTest::newRow("blanks only match every name") << u"   "_s << customers << true;
    // Names are compared without regard to case and with the blanks around the search removed.
    QTest::newRow("name in other case, trimmed") << u" AWA "_s << customers << true;
    QTest::newRow("address") << u"dakar"_s << customers << true;
    QTest::newRow("type as typed") << u"Dét"_s << customers << true;
    // Unlike names and addresses, the type is matched with its case: "Dét" finds "Détaillant",
    // "dét" does not.
    QTest::newRow("type in other case") << u"dét"_s << customers << false;
    // The blank inside the search counts here: "12 34" is found in "70 12 34" as it is written.
    QTest::newRow("phone as typed") << u"12 34"_s << customers << true;
    QTest::newRow("due") << u"15"_s << customers << true;
    // The same text finds this party on the customers' side, so only the side makes the
    // difference.
    QTest::newRow("type is not searched for suppliers") << u"Dét"_s << suppliers << false;
    QTest::newRow("nothing matches") << u"zzz"_s << customers << false;
}

void PartyListTest::search()
{
    QFETCH(QString, search);
    QFETCH(int, side);
    QFETCH(bool, shown);
    const CustomerModel party = partyOf(u"Awa Diop"_s, u"70 12 34"_s, u"Détaillant"_s, u"150"_s);
    QCOMPARE(PartyList::matchesSearch(party, search, Side(side)), shown);
}

void PartyListTest::sidesAndPhoneKeys()
{
    const QList<CustomerModel> parties = {
        partyOf(u"Awa"_s, u"7012"_s, u"Détaillant"_s, u"0"_s),
        partyOf(u"Binta"_s, u"70 13"_s, u"Fournisseur"_s, u"0"_s),
        partyOf(u"Coumba"_s, u"7014"_s, u"fournisseur"_s, u"0"_s),
        partyOf(u"Awa Ba"_s, u"7015"_s, u"Grossiste"_s, u"0"_s),
    };
    // The result holds indexes into the full list, not positions among the rows shown: Awa is 0
    // and Awa Ba is 3.
    QCOMPARE(PartyList::shownRows(parties, u"awa"_s, Side::Customers), (QList<int>{0, 3}));
    // Only the exact type "Fournisseur" makes a supplier; Coumba, typed "fournisseur", is left
    // out.
    QCOMPARE(PartyList::shownRows(parties, QString(), Side::Suppliers), (QList<int>{1}));
    // Binta exists but is a supplier, so the customers' side shows nothing.
    QCOMPARE(PartyList::shownRows(parties, u"Binta"_s, Side::Customers), QList<int>());
    // Phone numbers come from both sides, in list order and with blanks removed: "70 13" becomes
    // "7013".
    QCOMPARE(PartyList::phoneNumbersOf(parties),
             (QStringList{u"7012"_s, u"7013"_s, u"7014"_s, u"7015"_s}));
}

void PartyListTest::removal_data()
{
    QTest::addColumn<QString>("listedDue");
    QTest::addColumn<QString>("dueMeanwhile"); // "" when nothing changes before "Supprimer"
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("removed");

    QTest::newRow("due 0") << u"0"_s << QString() << true << true;
    // Zero is judged by value, not by spelling: "0", "-0" and "0.0" all allow the removal.
    QTest::newRow("due -0") << u"-0"_s << QString() << true << true;
    QTest::newRow("due 0.0") << u"0.0"_s << QString() << true << true;
    QTest::newRow("due 150 is refused") << u"150"_s << QString() << false << false;
    // A negative due blocks the removal too; the rule is zero, not "nothing owed".
    QTest::newRow("due -20 is refused") << u"-20"_s << QString() << false << false;
    QTest::newRow("due that is no number is refused") << u"abc"_s << QString() << false << false;
    // The listed due of 0 lets the question be asked, but the 300 stored afterwards must stop the
    // removal itself.
    QTest::newRow("a sale raised the due meanwhile") << u"0"_s << u"300"_s << true << false;
}

void PartyListTest::removal()
{
    QFETCH(QString, listedDue);
    QFETCH(QString, dueMeanwhile);
    QFETCH(bool, asked);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    store.seed({owner.uid, "Customers", "c1"},
               stored("Awa", "7012", "Détaillant", listedDue.toStdString()));
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);

    CustomerList list(app.context);
    // The list loads asynchronously, so its table is read only once parties are shown.
    QTRY_COMPARE(list.shown(), PartyList::Shown::Parties);
    QVERIFY(list.table() != nullptr);
    QCOMPARE(list.table()->item(0, 1)->text(), u"Awa"_s);
    // Returns no dialog when the listed due already forbids the removal; the reason then stands in
    // the overlay.
    QDialog* dialog = list.askRemoval(0);
    QCOMPARE(dialog != nullptr, asked);
    if (!asked) {
        QCOMPARE(app.overlay.text(), u"Ce client a déjà dû"_s);
        return;
    }
    if (!dueMeanwhile.isEmpty())
        store.seed({owner.uid, "Customers", "c1", "due"}, dueMeanwhile.toStdString());
    // Calls the removal directly instead of pressing the dialog's button, after any change of the
    // due has reached the store.
    const bool done = finish(list.remove(*list.partyAt(0)));
    QCOMPARE(done, removed);
    const Json left = store.send(owner, "GET", "/" + owner.uid + "/Customers/c1.json").json();
    // The store answers null for a path that holds nothing, so null means the record is gone.
    QCOMPARE(left.is_null(), removed);
    if (removed) {
        QCOMPARE(app.overlay.text(), u"Done"_s);
        // Awa was the only party, so the list turns to its empty view.
        QTRY_VERIFY(list.emptyView() != nullptr);
    } else {
        QCOMPARE(app.overlay.text(), u"Ce client a déjà dû"_s);
    }
}

void PartyListTest::theWidestPartiesShowWhole_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QList<int>>("whole"); // the position, the phone and the due

    // Two window sizes and three lists make six rows, named like "customers at 1024x768".
    for (const QSize& window : {QSize(1024, 768), QSize(1440, 900)}) {
        const QString size = u" at %1x%2"_s.arg(window.width()).arg(window.height());
        QTest::addRow("%s", qPrintable(u"customers"_s + size))
            << u"customers"_s << window << QList<int>{0, 3, 5};
        // The phone and the due stand one column further left here than in the other two lists.
        QTest::addRow("%s", qPrintable(u"suppliers"_s + size))
            << u"suppliers"_s << window << QList<int>{0, 2, 4};
        QTest::addRow("%s", qPrintable(u"dues"_s + size))
            << u"dues"_s << window << QList<int>{0, 3, 5};
    }
}

// Ten-digit phones (the parties' key), seven-digit dues and names of 55 characters: the
// position, the phone and the due stand whole on their line, and the name wraps within its row.
void PartyListTest::theWidestPartiesShowWhole()
{
    QFETCH(QString, list);
    QFETCH(QSize, window);
    QFETCH(QList<int>, whole);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    // Names of 55 characters, one whose last word only just goes onto a third line, and one
    // that takes a line more wrapped at its blanks than broken anywhere.
    const std::string names[] = {"Établissements Commerciaux Ouest-Africains Diallo & Fils",
                                 "Yacouba Kouamé — édition spéciale grand format",
                                 "Zadi & Fils Distribution Générale Commerce Import-Export"};
    // Even numbers are customers and odd ones suppliers, six of each. As i / 2 is the same for
    // both halves of a pair, each side gets every name twice: i = 4 and i = 5 both take names[2].
    // Phones run from 0505050510 to 0505050521, always ten digits.
    for (int i = 0; i < 12; ++i) {
        const std::string type = i % 2 ? "Fournisseur" : "Détaillant";
        const std::string& name = names[(i / 2) % 3];
        store.seed({owner.uid, "Customers", u"c%1"_s.arg(100 + i).toStdString()},
                   stored(name, u"05050505%1"_s.arg(10 + i).toStdString(), type, "9999999.5"));
    }
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);
    QWidget* page = nullptr;
    if (list == u"customers"_s)
        page = new CustomerList(app.context);
    else if (list == u"suppliers"_s)
        page = new SupplierList(app.context);
    else
        page = new DueList(app.context);
    app.router.pushPage(page);
    app.window.resize(window);
    app.window.show();
    // Asks the page again on each call, because the table may not exist until the data has loaded.
    // CustomerList and SupplierList are both reached through PartyList; the cast to DueList holds
    // because it is the only other page created above.
    const auto tableOf = [page]() -> QTableWidget* {
        if (auto* parties = qobject_cast<PartyList*>(page))
            return parties->table();
        return static_cast<DueList*>(page)->table();
    };
    QTRY_VERIFY_WITH_TIMEOUT(tableOf() != nullptr && tableOf()->isVisible(), 10000);
    QTableWidget* table = tableOf();
    // All three lists are expected to show six rows, so measuring starts only when the table is
    // full.
    QTRY_COMPARE(table->rowCount(), 6);
    // The cells keep 6 pixels of padding at each side and 4 above and below, and the view 3
    // more at each side of a wrapped text.
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column : std::as_const(whole)) {
            const QTableWidgetItem* item = table->item(row, column);
            // The 18 added below is twice 6 pixels of padding plus twice 3 from the view. A text
            // 80 pixels wide needs a column of at least 98.
            const int width = QFontMetrics(item->font()).horizontalAdvance(item->text());
            QVERIFY2(table->columnWidth(column) >= width + 18,
                     qPrintable(u"%1: %2 < %3"_s.arg(item->text())
                                    .arg(table->columnWidth(column))
                                    .arg(width + 18)));
        }
        const QTableWidgetItem* named = table->item(row, 1);
        // Measures the name wrapped at the width left inside the column; the height of 10000 is
        // only there so as not to limit the result.
        const QRect lines = QFontMetrics(named->font())
                                .boundingRect(QRect(0, 0, table->columnWidth(1) - 18, 10000),
                                              Qt::TextWordWrap, named->text());
        // The 8 is the padding of 4 pixels above and 4 below the lines.
        QVERIFY2(table->rowHeight(row) >= lines.height() + 8,
                 qPrintable(u"%1 < %2"_s.arg(table->rowHeight(row)).arg(lines.height() + 8)));
        // Word wrap breaks only between words, so a single word too long for the column would make
        // this rectangle wider than the space allowed.
        QVERIFY(lines.width() <= table->columnWidth(1) - 18);
    }
    // Every row stands in the table, which shows them all.
    int rows = table->horizontalHeader()->height();
    // Header and rows added together must fit the table's height, otherwise the last rows would
    // need scrolling.
    for (int row = 0; row < table->rowCount(); ++row)
        rows += table->rowHeight(row);
    QVERIFY(table->height() >= rows);
}

QTEST_MAIN(PartyListTest)
#include "party_list_test.moc"
