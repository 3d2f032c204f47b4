/*
 * Exercises the grid of permission boxes by itself, with no store and no signed-in user. A grid is
 * built from a wording and a starting role, boxes are clicked by their French label, and the
 * result is read back either as the list of ticked labels or as the Permissions the grid returns.
 * Each test is split into a data table and a body that runs once per row. Roles are built up from
 * PermissionGrid::none(), because a default-constructed Permissions grants everything.
 */
#include "ui/roles/permission_grid.h"

#include <QCheckBox>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;
using namespace tq;

// Permissions is a column type in the tables below, and test data is stored by metatype. The macro
// specialises a Qt template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(tq::Permissions)

namespace {

// Starts from none(), since a plain Permissions() would already have the other flags on. The
// member pointer picks the one flag to set, so only(&Permissions::stockPermission) is a role with
// the stock grant alone.
Permissions only(bool Permissions::*flag)
{
    Permissions role = PermissionGrid::none();
    role.*flag = true;
    return role;
}

// Walks the labels in the order boxes() gives them, so the result can be compared as a list with
// an expected list taken from the same source. The wording passed must be the one the grid was
// built with, since each label is looked up and used at once.
QStringList tickedLabels(const PermissionGrid& grid, PermissionGrid::Labels labels)
{
    QStringList ticked;
    for (const PermissionGrid::Box& box : PermissionGrid::boxes(labels)) {
        if (grid.box(box.label)->isChecked())
            ticked.append(box.label);
    }
    return ticked;
}

// The list is taken by value, so the caller's copy stays whole for the next row. The order of the
// remaining labels is kept, which the list comparison depends on.
QStringList without(QStringList labels, const QString& label)
{
    labels.removeAll(label);
    return labels;
}

} // namespace

class PermissionGridTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tout_data();
    void tout();
    void grantsAny_data();
    void grantsAny();
    void boxGrants_data();
    void boxGrants();
};

void PermissionGridTest::tout_data()
{
    QTest::addColumn<Permissions>("start");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("ticked");

    const Permissions all;
    const Permissions none = PermissionGrid::none();
    // Holds "Tout" as its first entry, which is why mid(1) below stands for all the real grants
    // without it.
    QStringList everything;
    for (const PermissionGrid::Box& box : PermissionGrid::boxes(PermissionGrid::Labels::Details))
        everything.append(box.label);

    QTest::newRow("opens unticked even when the role grants everything")
        << all << QStringList() << everything.mid(1);
    QTest::newRow("ticking ticks every box") << none << QStringList{u"Tout"_s} << everything;
    // "Tout" opens unticked even for a full role, so the first click ticks it and only the second
    // one clears the boxes.
    QTest::newRow("ticking then unticking clears every box")
        << all << QStringList{u"Tout"_s, u"Tout"_s} << QStringList();
    QTest::newRow("a box sets only itself")
        << none << QStringList{u"Revenu"_s} << QStringList{u"Revenu"_s};
    QTest::newRow("unticking a box leaves Tout ticked")
        << none << QStringList{u"Tout"_s, u"Ventes"_s} << without(everything, u"Ventes"_s);
    // Ventes is ticked from the start and left out of the clicks, because a click would untick it.
    // After the others are clicked, all grants are on and "Tout" is still off.
    QTest::newRow("ticking every box does not tick Tout")
        << only(&Permissions::salePermission) << without(everything.mid(1), u"Ventes"_s)
        << everything.mid(1);
}

void PermissionGridTest::tout()
{
    QFETCH(Permissions, start);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, ticked);
    PermissionGrid grid(PermissionGrid::Labels::Details, start);
    // click() toggles the box and emits clicked() as a user's click does, which setChecked() would
    // not. The same label twice therefore means on, then off.
    for (const QString& label : clicks)
        grid.box(label)->click();
    QCOMPARE(tickedLabels(grid, PermissionGrid::Labels::Details), ticked);
}

void PermissionGridTest::grantsAny_data()
{
    QTest::addColumn<Permissions>("role");
    QTest::addColumn<bool>("passes");

    QTest::newRow("nothing granted") << PermissionGrid::none() << false;
    QTest::newRow("everything granted") << Permissions() << true;
    // A single grant has to be enough, so these rows each turn on a different one and leave the
    // others off.
    QTest::newRow("only the income") << only(&Permissions::incomePermission) << true;
    QTest::newRow("only the ledger") << only(&Permissions::ledgerPermission) << true;
    QTest::newRow("only the daily transactions")
        << only(&Permissions::dailyTransActionPermission) << true;
    QTest::newRow("only the stock") << only(&Permissions::stockPermission) << true;
}

void PermissionGridTest::grantsAny()
{
    QFETCH(Permissions, role);
    QFETCH(bool, passes);
    QCOMPARE(PermissionGrid::grantsAny(role), passes);
    // The same through the boxes: "Tout" is no grant of its own.
    PermissionGrid grid(PermissionGrid::Labels::Add, role);
    QCOMPARE(PermissionGrid::grantsAny(grid.permissions()), passes);
}

// Each box, in either wording, ticks its own grant and no other one.
void PermissionGridTest::boxGrants_data()
{
    // The same grant is looked up under two wordings. They differ for three grants:
    // productPermission, dueListPermission and stockPermission. The other rows repeat one label.
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("add");
    QTest::addColumn<Permissions>("granted");

    QTest::newRow("ledgerPermission")
        << u"Registre"_s << u"Registre"_s << only(&Permissions::ledgerPermission);
    QTest::newRow("profileEditPermission") << u"Modifier le profil"_s << u"Modifier le profil"_s
                                           << only(&Permissions::profileEditPermission);
    QTest::newRow("salePermission")
        << u"Ventes"_s << u"Ventes"_s << only(&Permissions::salePermission);
    QTest::newRow("partiesPermission")
        << u"Parties"_s << u"Parties"_s << only(&Permissions::partiesPermission);
    QTest::newRow("purchasePermission")
        << u"Achat"_s << u"Achat"_s << only(&Permissions::purchasePermission);
    QTest::newRow("productPermission")
        << u"Produits"_s << u"Des produits"_s << only(&Permissions::productPermission);
    QTest::newRow("dueListPermission")
        << u"liste d'échéance"_s << u"Paiements dus"_s << only(&Permissions::dueListPermission);
    QTest::newRow("stockPermission")
        << u"Stock"_s << u"Action"_s << only(&Permissions::stockPermission);
    QTest::newRow("reportsPermission")
        << u"Rapports"_s << u"Rapports"_s << only(&Permissions::reportsPermission);
    QTest::newRow("salesListPermission") << u"Liste des ventes"_s << u"Liste des ventes"_s
                                         << only(&Permissions::salesListPermission);
    QTest::newRow("purchaseListPermission")
        << u"Liste d'achat"_s << u"Liste d'achat"_s << only(&Permissions::purchaseListPermission);
    QTest::newRow("lossProfitPermission") << u"Bénéfice de perte"_s << u"Bénéfice de perte"_s
                                          << only(&Permissions::lossProfitPermission);
    QTest::newRow("addExpensePermission")
        << u"Dépense"_s << u"Dépense"_s << only(&Permissions::addExpensePermission);
    QTest::newRow("incomePermission")
        << u"Revenu"_s << u"Revenu"_s << only(&Permissions::incomePermission);
    QTest::newRow("dailyTransActionPermission")
        << u"Transaction quotidienne"_s << u"Transaction quotidienne"_s
        << only(&Permissions::dailyTransActionPermission);
}

void PermissionGridTest::boxGrants()
{
    QFETCH(QString, details);
    QFETCH(QString, add);
    QFETCH(Permissions, granted);
    // Each row runs twice, with a fresh empty grid per wording, so a tick from the first pass
    // cannot leak into the second.
    for (const auto& [labels, label] : {std::pair{PermissionGrid::Labels::Details, details},
                                        std::pair{PermissionGrid::Labels::Add, add}}) {
        PermissionGrid grid(labels, PermissionGrid::none());
        QCheckBox* check = grid.box(label);
        // A label the grid does not know ends the test here with its name, before the pointer is
        // used.
        QVERIFY2(check != nullptr, qPrintable(label));
        check->click();
        // Compares the whole role, so a box that also set a second grant would fail as surely as
        // one that set the wrong grant.
        QCOMPARE(grid.permissions(), granted);
    }
}

QTEST_MAIN(PermissionGridTest)
#include "permission_grid_test.moc"
