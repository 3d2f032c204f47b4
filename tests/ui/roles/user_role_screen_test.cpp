/*
 * Opens the role list against a store that holds two shops and checks what its owner sees: the
 * shop's own roles or the empty view, headings that fit, a masked password, and the details dialog
 * of a chosen row. The data is written before the screen is built, and the test then waits for the
 * screen to report that it shows roles before it reads the table.
 */
#include "ui/roles/user_role_screen.h"

#include "role_test_support.h"
#include "ui/roles/user_role_details.h"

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
using namespace tq::store::test;

class UserRoleScreenTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void list_data();
    void list();
};

void UserRoleScreenTest::list_data()
{
    QTest::addColumn<int>("own");      // roles of the owner's shop
    QTest::addColumn<bool>("withMdp"); // the first carries a password stored by another program

    QTest::newRow("only another shop's roles") << 0 << false;
    QTest::newRow("two roles, one with a stored password") << 2 << true;
}

void UserRoleScreenTest::list()
{
    QFETCH(int, own);
    QFETCH(bool, withMdp);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("patron@example.com");
    const Account other = store.signUpOwner("autre@example.com");
    // The other shop has a role in both rows, so the row with none of its own tests the filtering,
    // not an empty store.
    store.signUpSubUser(other, "ailleurs@example.com");
    QList<Account> subs;
    for (int i = 0; i < own; ++i)
        subs.append(store.signUpSubUser(owner, "caisse" + std::to_string(i) + "@example.com"));
    // Written straight into the first sub-user's record, so exactly one of the two roles has a
    // password to show.
    if (withMdp)
        store.seed({"Admin Panel", "User Role", subs.first().uid, "mdp"}, "1234567");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);

    UserRoleScreen screen(app.context);
    // The roles arrive through the event loop, so this keeps trying until the screen has switched
    // over.
    QTRY_COMPARE(screen.shown(), UserRoleScreen::Shown::Roles);
    if (own == 0) {
        QVERIFY(screen.table() == nullptr);
        QVERIFY(screen.emptyView() != nullptr);
        return;
    }
    QTableWidget* table = screen.table();
    QVERIFY(table != nullptr);
    QCOMPARE(table->rowCount(), own);
    // The width is fixed before showing, so that the columns are measured at a known size.
    screen.resize(1440, 900);
    screen.show();
    QVERIFY(table->isVisible());
    // Every heading shows whole, with its 6 pixels of padding on each side ("Action").
    const QFontMetrics headings(table->horizontalHeader()->font());
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString heading = table->horizontalHeaderItem(c)->text();
        // The 12 is 6 pixels on either side: a heading 40 pixels wide needs a column of at least
        // 52.
        QVERIFY2(table->columnWidth(c) >= headings.horizontalAdvance(heading) + 12,
                 qPrintable(heading));
    }
    const int mdp = int(UserRoleScreen::Column::Password);
    for (int row = 0; row < own; ++row) {
        // Numbers count from 1, so row 0 shows "1".
        QCOMPARE(table->item(row, int(UserRoleScreen::Column::Number))->text(),
                 QString::number(row + 1));
        QVERIFY(table->item(row, int(UserRoleScreen::Column::Email))
                    ->text()
                    .endsWith(u"@example.com"_s));
    }
    // Rows follow the store's key order; the record with the password is the first sub-user's.
    const int withPassword = table->item(0, int(UserRoleScreen::Column::Email))->text() ==
                                     QString::fromStdString(subs.first().email)
                                 ? 0
                                 : 1;
    const QString mask = table->item(withPassword, mdp)->text();
    QVERIFY(!mask.isEmpty());
    // The stored password has 7 characters. The mask must show neither the text nor, by its own
    // length, how long it is.
    QVERIFY(!mask.contains(u"1234567"_s) && mask.size() != 7);
    // With two rows, 1 - withPassword is the other one: 1 for 0 and 0 for 1. Without a stored
    // password its cell stays empty.
    QCOMPARE(table->item(1 - withPassword, mdp)->text(), QString());

    auto* details = qobject_cast<UserRoleDetails*>(screen.openDetails(1));
    QVERIFY(details != nullptr);
    // Opens the second row and compares emails, so a dialog that took its role from the wrong row
    // would be caught.
    QCOMPARE(details->role().email, table->item(1, int(UserRoleScreen::Column::Email))->text());
    details->close();
}

QTEST_MAIN(UserRoleScreenTest)
#include "user_role_screen_test.moc"
