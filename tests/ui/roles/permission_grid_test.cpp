#include "ui/roles/permission_grid.h"

#include <QCheckBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

Q_DECLARE_METATYPE(tq::Permissions)

namespace {

Permissions only(bool Permissions::*flag)
{
    Permissions role = PermissionGrid::none();
    role.*flag = true;
    return role;
}

QStringList tickedLabels(const PermissionGrid& grid, PermissionGrid::Labels labels)
{
    QStringList ticked;
    for (const PermissionGrid::Box& box : PermissionGrid::boxes(labels)) {
        if (grid.box(box.label)->isChecked())
            ticked.append(box.label);
    }
    return ticked;
}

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
};

void PermissionGridTest::tout_data()
{
    QTest::addColumn<Permissions>("start");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("ticked");

    const Permissions all;
    const Permissions none = PermissionGrid::none();
    QStringList everything;
    for (const PermissionGrid::Box& box : PermissionGrid::boxes(PermissionGrid::Labels::Details))
        everything.append(box.label);

    QTest::newRow("opens unticked even when the role grants everything")
        << all << QStringList() << everything.mid(1);
    QTest::newRow("ticking ticks every box") << none << QStringList{u"Tout"_s} << everything;
    QTest::newRow("ticking then unticking clears every box")
        << all << QStringList{u"Tout"_s, u"Tout"_s} << QStringList();
    QTest::newRow("a box sets only itself")
        << none << QStringList{u"Revenu"_s} << QStringList{u"Revenu"_s};
    QTest::newRow("unticking a box leaves Tout ticked")
        << none << QStringList{u"Tout"_s, u"Ventes"_s} << without(everything, u"Ventes"_s);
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

QTEST_MAIN(PermissionGridTest)
#include "permission_grid_test.moc"
