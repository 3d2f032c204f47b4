#include "ui/shell/side_bar_widget.h"

#include "ui/navigation/navigation_support.h"
#include "ui/ui_test_support.h"

#include <QAbstractButton>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

// Lets these types be columns of test data, which travel through QVariant between addColumn and
// QFETCH.
Q_DECLARE_METATYPE(tq::Permissions)
Q_DECLARE_METATYPE(std::optional<tq::SideBarEntry>)

namespace {

// Takes a pointer to member, so a row of test data can name the one grant to withhold; the others
// keep their default values.
Permissions without(bool Permissions::*grant)
{
    Permissions role;
    role.*grant = false;
    return role;
}

// Clears the grant behind each sidebar entry through its member pointer. Entries without a grant
// have a null pointer and are skipped, and a grant shared by two entries is simply cleared twice.
Permissions noGrant()
{
    Permissions role;
    for (const SideBarItem& item : SideBarWidget::items()) {
        if (item.permission)
            role.*item.permission = false;
    }
    // Cleared by name, so that they are off whether or not an entry refers to them.
    role.profileEditPermission = false;
    role.stockPermission = false;
    return role;
}

// The order counts, since the test compares whole lists. There are sixteen titles, which is why
// the highlight test uses 16 as the first value above the range.
const QStringList kOwnerRows = {
    u"Tableau de bord"_s, u"Point de vente"_s,
    u"Achat"_s,           u"Produit"_s,
    u"Fournisseurs"_s,    u"Clients"_s,
    u"Ventes"_s,          u"Liste d'achat"_s,
    u"Paiements dus"_s,   u"Registre"_s,
    u"Perte/Bénéfice"_s,  u"Dépenses"_s,
    u"Revenu"_s,          u"Transaction quotidienne"_s,
    u"Rapports"_s,        u"Rôle utilisateur"_s,
};

} // namespace

// Qt Test calls init() and cleanup() around every data row, so no row sees the overlay, route or
// sign-in of another.
class SideBarWidgetTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFollowTheAccount_data();
    void rowsFollowTheAccount();
    void highlight_data();
    void highlight();
    void tap_data();
    void tap();
    void permissionOfTitle_data();
    void permissionOfTitle();
    void permissionIsReadAtTheTimeOfAsking();
    void rowsAreDrawn();

private:
    // Signs in the owner, or the sub-user with `role`.
    void signIn(bool subUser, const Permissions& role = {});

    // The store and both accounts live for the whole class; the directory and the program below
    // are replaced for each row.
    std::unique_ptr<RunningStore> m_store;
    Account m_owner;
    Account m_subUser;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApp> m_app;
};

void SideBarWidgetTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_store = std::make_unique<RunningStore>();
    m_owner = m_store->signUpOwner("owner@example.com");
    m_subUser = m_store->signUpSubUser(m_owner, "caisse@example.com");
}

void SideBarWidgetTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_app = std::make_unique<TestApp>(*m_store, m_dir->filePath(u"till.ini"_s));
    addSidebarScreens(m_app->context);
}

// The program goes before the directory that holds its settings file.
void SideBarWidgetTest::cleanup()
{
    m_app.reset();
    m_dir.reset();
}

// The role counts only for the sub-user. For the owner it is dropped, even when a test passes one
// that refuses everything.
void SideBarWidgetTest::signIn(bool subUser, const Permissions& role)
{
    if (subUser)
        m_app->signIn(m_subUser, QString::fromStdString(m_owner.uid), role);
    else
        m_app->signIn(m_owner);
}

void SideBarWidgetTest::rowsFollowTheAccount_data()
{
    QTest::addColumn<bool>("subUser");
    QTest::addColumn<QStringList>("rows");

    // The sub-user's list is derived from the owner's by taking out one title, which leaves
    // fifteen rows in the same order.
    QStringList subUserRows = kOwnerRows;
    subUserRows.removeAll(u"Rôle utilisateur"_s);
    QTest::newRow("owner: every entry") << false << kOwnerRows;
    QTest::newRow("sub-user: no role entry") << true << subUserRows;
}

void SideBarWidgetTest::rowsFollowTheAccount()
{
    QFETCH(bool, subUser);
    QFETCH(QStringList, rows);
    // A role that refuses everything still shows every row but the owner's own.
    signIn(subUser, noGrant());

    SideBarWidget bar(m_app->context, SideBarEntry::Dashboard);
    QCOMPARE(bar.rowTitles(), rows);
    // row() gives null for a title that was not built, so this confirms the presence of the
    // owner's row as well as its absence.
    QCOMPARE(bar.row(u"Rôle utilisateur"_s) != nullptr, !subUser);
    QCOMPARE(bar.width(), 240);
}

void SideBarWidgetTest::highlight_data()
{
    QTest::addColumn<bool>("subUser");
    QTest::addColumn<std::optional<SideBarEntry>>("entry");
    QTest::addColumn<QString>("highlighted");

    using Entry = std::optional<SideBarEntry>;
    QTest::newRow("first") << false << Entry(SideBarEntry::Dashboard) << u"Tableau de bord"_s;
    QTest::newRow("customers") << false << Entry(SideBarEntry::Customers) << u"Clients"_s;
    QTest::newRow("last") << false << Entry(SideBarEntry::UserRole) << u"Rôle utilisateur"_s;
    // An empty optional means that no entry is open; the expected title is then empty, as it is
    // for the values outside the range.
    QTest::newRow("none") << false << Entry() << QString();
    // Values beside the entries, as a cast could make them.
    QTest::newRow("below the range") << false << Entry(SideBarEntry(-1)) << QString();
    QTest::newRow("above the range") << false << Entry(SideBarEntry(16)) << QString();
    QTest::newRow("sub-user, reports") << true << Entry(SideBarEntry::Reports) << u"Rapports"_s;
    QTest::newRow("sub-user, the role entry is not built")
        << true << Entry(SideBarEntry::UserRole) << QString();
}

void SideBarWidgetTest::highlight()
{
    QFETCH(bool, subUser);
    QFETCH(std::optional<SideBarEntry>, entry);
    QFETCH(QString, highlighted);
    // The sub-user gets the default role here, as the highlight is tested apart from the grants.
    signIn(subUser);

    SideBarWidget bar(m_app->context, entry);
    QCOMPARE(bar.highlightedTitle(), highlighted);
}

void SideBarWidgetTest::tap_data()
{
    QTest::addColumn<bool>("subUser");
    QTest::addColumn<Permissions>("role");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown"); // the route on top afterwards
    QTest::addColumn<QString>("error");

    // Customers and suppliers hang on this one grant, while the sales list does not, so a single
    // role covers two refusals and one permitted click.
    const Permissions noParties = without(&Permissions::partiesPermission);
    const QString refused = u"Accès non autorisé!"_s;
    QTest::newRow("owner opens customers")
        << false << Permissions{} << u"Clients"_s << u"/customerList"_s << QString();
    QTest::newRow("owner opens roles")
        << false << Permissions{} << u"Rôle utilisateur"_s << u"/user_role"_s << QString();
    QTest::newRow("reports open without argument")
        << false << Permissions{} << u"Rapports"_s << u"/reports"_s << QString();
    QTest::newRow("sub-user without parties: customers refused")
        << true << noParties << u"Clients"_s << u"/"_s << refused;
    QTest::newRow("sub-user without parties: suppliers refused")
        << true << noParties << u"Fournisseurs"_s << u"/"_s << refused;
    QTest::newRow("sub-user without parties: sales allowed")
        << true << noParties << u"Ventes"_s << u"/saleList"_s << QString();
    QTest::newRow("sub-user without any grant: dashboard allowed")
        << true << noGrant() << u"Tableau de bord"_s << u"/dashBoard"_s << QString();
    QTest::newRow("expenses follow their own grant")
        << true << without(&Permissions::addExpensePermission) << u"Dépenses"_s << u"/"_s
        << refused;
}

void SideBarWidgetTest::tap()
{
    QFETCH(bool, subUser);
    QFETCH(Permissions, role);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    signIn(subUser, role);
    Router& router = m_app->router;
    // Starts from a stack of one known page, so that a refused click can be told by the route
    // still being "/" and the depth still being 1.
    router.resetTo(u"/"_s);

    SideBarWidget bar(m_app->context, std::nullopt);
    QAbstractButton* row = bar.row(title);
    QVERIFY(row);
    row->click();

    QCOMPARE(shownRoute(router), shown);
    // Only an error overlay is ruled out after a permitted click; another kind would not fail the
    // test.
    if (error.isEmpty()) {
        QVERIFY(m_app->overlay.kind() != Overlay::Kind::Error);
    } else {
        QCOMPARE(m_app->overlay.kind(), Overlay::Kind::Error);
        QCOMPARE(m_app->overlay.text(), error);
        QCOMPARE(router.depth(), 1);
    }
}

void SideBarWidgetTest::permissionOfTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<Permissions>("role");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("dashboard needs no grant") << u"Tableau de bord"_s << noGrant() << true;
    QTest::newRow("role entry needs no grant") << u"Rôle utilisateur"_s << noGrant() << true;
    QTest::newRow("customers granted") << u"Clients"_s << Permissions{} << true;
    QTest::newRow("customers withheld")
        << u"Clients"_s << without(&Permissions::partiesPermission) << false;
    QTest::newRow("suppliers share the parties grant")
        << u"Fournisseurs"_s << without(&Permissions::partiesPermission) << false;
    // "Ventes" and "Point de vente" are separate entries: withholding the sale grant closes the
    // second and leaves the first open.
    QTest::newRow("sale list is not the sale screen")
        << u"Ventes"_s << without(&Permissions::salePermission) << true;
    QTest::newRow("sale screen") << u"Point de vente"_s << without(&Permissions::salePermission)
                                 << false;
    QTest::newRow("daily journal") << u"Transaction quotidienne"_s
                                   << without(&Permissions::dailyTransActionPermission) << false;
    QTest::newRow("loss and profit")
        << u"Perte/Bénéfice"_s << without(&Permissions::lossProfitPermission) << false;
    QTest::newRow("stock grant guards no entry")
        << u"Rapports"_s << without(&Permissions::stockPermission) << true;
    // A title that matches no entry is allowed even with every grant off. The lower-case "clients"
    // falls under this, whereas "Clients" would be refused.
    QTest::newRow("title compared exactly") << u"clients"_s << noGrant() << true;
    QTest::newRow("title that is no entry") << u"Inventaire"_s << noGrant() << true;
}

void SideBarWidgetTest::permissionOfTitle()
{
    QFETCH(QString, title);
    QFETCH(Permissions, role);
    QFETCH(bool, allowed);
    // The static form takes the role as an argument, so this test needs neither a bar nor a
    // sign-in.
    QCOMPARE(SideBarWidget::checkPermission(title, role), allowed);
}

void SideBarWidgetTest::permissionIsReadAtTheTimeOfAsking()
{
    signIn(true);
    SideBarWidget bar(m_app->context, SideBarEntry::Customers);
    QVERIFY(bar.checkPermission(u"Clients"_s));

    // Signs in again while the same bar lives on. A bar that had kept the permissions from its
    // construction would still allow "Clients" here.
    signIn(true, without(&Permissions::partiesPermission));
    QVERIFY(!bar.checkPermission(u"Clients"_s));
    bar.row(u"Clients"_s)->click();
    QCOMPARE(m_app->overlay.text(), u"Accès non autorisé!"_s);
}

void SideBarWidgetTest::rowsAreDrawn()
{
    signIn(false);
    SideBarWidget bar(m_app->context, SideBarEntry::Customers);
    // The height gives the rows room, since the test needs each checked row to be visible and
    // inside the picture.
    bar.resize(SideBarWidget::kWidth, 1200);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QImage picture = bar.grab().toImage();

    // Whether any pixel of `rect` (in the bar) is light, as the white titles and glyphs are.
    const auto hasLight = [&](const QRect& rect) {
        // bottom() and right() of a QRect are the last pixels inside it, hence the inclusive
        // comparisons.
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (QColor(picture.pixel(x, y)).lightness() > 200)
                    return true;
            }
        }
        return false;
    };
    for (const QString& title : {u"Clients"_s, u"Ventes"_s, u"Transaction quotidienne"_s}) {
        QAbstractButton* row = bar.row(title);
        QVERIFY2(row && row->isVisible(), qPrintable(title));
        // The picture is in the bar's coordinates, so the row's own origin is mapped to the bar
        // first.
        const QRect area(row->mapTo(&bar, QPoint()), row->size());
        // For a row at left 0 and top 100, the glyph is sought in x 12 to 29 and y 113 to 130, and
        // the title in x 40 to 139 over the full row height.
        const QRect glyph(area.left() + 12, area.top() + 13, 18, 18);
        const QRect text(area.left() + 40, area.top(), 100, area.height());
        QVERIFY2(hasLight(glyph) && hasLight(text), qPrintable(title));
        // Only the open screen's entry stands on the highlight.
        const QColor back(picture.pixel(area.left() + 4, area.center().y()));
        // The sample lies 4 pixels from the left edge, before the glyph at 12, so it shows the
        // background alone. It must differ from the sidebar colour for "Clients" and equal it for
        // the other two titles.
        QCOMPARE(back != theme::sidebar(), title == u"Clients"_s);
    }
}

QTEST_MAIN(SideBarWidgetTest)
#include "side_bar_widget_test.moc"
