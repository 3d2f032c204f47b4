/*
 * Turns a Permissions value into check boxes and back, using a table that pairs each label with a
 * pointer to the member it sets. The constructor ticks the boxes from the starting value and keeps
 * each grant's box with its member in m_grants, which permissions() reads and onAllClicked()
 * writes. "Tout" is held apart in m_all, so its tick never enters the resulting permissions.
 */
#include "ui/roles/permission_grid.h"

#include "ui/shell/theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using P = Permissions;

// The two label sets share this one table, so order and grants stay the same in both. A grant
// missing here gets no box, and none() leaves it at the default of Permissions.
QList<PermissionGrid::Box> boxesWith(const QString& product, const QString& dueList,
                                     const QString& stock)
{
    return {
        {u"Tout"_s, nullptr},
        {u"Registre"_s, &P::ledgerPermission},
        {u"Modifier le profil"_s, &P::profileEditPermission},
        {u"Ventes"_s, &P::salePermission},
        {u"Parties"_s, &P::partiesPermission},
        {u"Achat"_s, &P::purchasePermission},
        {product, &P::productPermission},
        {dueList, &P::dueListPermission},
        {stock, &P::stockPermission},
        {u"Rapports"_s, &P::reportsPermission},
        {u"Liste des ventes"_s, &P::salesListPermission},
        {u"Liste d'achat"_s, &P::purchaseListPermission},
        {u"Bénéfice de perte"_s, &P::lossProfitPermission},
        {u"Dépense"_s, &P::addExpensePermission},
        {u"Revenu"_s, &P::incomePermission},
        {u"Transaction quotidienne"_s, &P::dailyTransActionPermission},
    };
}

} // namespace

PermissionGrid::PermissionGrid(Labels labels, const Permissions& start, QWidget* parent)
    : QFrame(parent)
    , m_labels(labels)
{
    setObjectName(u"permissionGrid"_s);
    setStyleSheet(u"QFrame#permissionGrid { background: %1; border: 1px solid %2; "
                  "border-radius: 10px; }"_s.arg(theme::card().name(), theme::border().name()));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 14, 18, 14);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    const QList<Box>& all = boxes(labels);
    for (int i = 0; i < all.size(); ++i) {
        auto* check = new QCheckBox(all[i].label);
        check->setFont(theme::font(theme::manrope(), 14));
        // Index 5, "Achat", goes to row 5 / 2 = 2 and column 5 % 2 = 1: the third row, on the
        // right.
        grid->addWidget(check, i / 2, i % 2);
        if (all[i].flag == nullptr) {
            // "Tout" opens unticked whatever the role grants.
            m_all = check;
            // clicked() rather than toggled(): calling setChecked() on "Tout" from code leaves the
            // other boxes alone.
            connect(check, &QCheckBox::clicked, this, &PermissionGrid::onAllClicked);
            continue;
        }
        check->setChecked(start.*(all[i].flag));
        m_grants.append({check, all[i].flag});
        connect(check, &QCheckBox::toggled, this, &PermissionGrid::changed);
    }
}

PermissionGrid::~PermissionGrid() = default;

const QList<PermissionGrid::Box>& PermissionGrid::boxes(Labels labels)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Box> details = boxesWith(u"Produits"_s, u"liste d'échéance"_s, u"Stock"_s);
    static const QList<Box> add = boxesWith(u"Des produits"_s, u"Paiements dus"_s, u"Action"_s);
    return labels == Labels::Details ? details : add;
}

Permissions PermissionGrid::none()
{
    Permissions nothing;
    // Either label set would do here, since only the members are used.
    for (const Box& box : boxes(Labels::Details)) {
        if (box.flag != nullptr)
            nothing.*(box.flag) = false;
    }
    return nothing;
}

bool PermissionGrid::grantsAny(const Permissions& permissions)
{
    return permissions != none();
}

Permissions PermissionGrid::permissions() const
{
    Permissions result = none();
    for (const auto& [check, flag] : m_grants)
        result.*flag = check->isChecked();
    return result;
}

bool PermissionGrid::all() const
{
    return m_all->isChecked();
}

QCheckBox* PermissionGrid::box(const QString& label) const
{
    // Compares the text shown, which depends on the label set: "Produits" is found in a Details
    // grid but not in an Add grid.
    if (m_all->text() == label)
        return m_all;
    for (const auto& [check, flag] : m_grants) {
        if (check->text() == label)
            return check;
    }
    return nullptr;
}

void PermissionGrid::onAllClicked(bool ticked)
{
    for (const auto& [check, flag] : m_grants) {
        // Without the blocker, each box that flips would emit changed() while the others still
        // hold their old state; listeners get one signal once all are set.
        const QSignalBlocker quiet(check);
        check->setChecked(ticked);
    }
    Q_EMIT changed();
}

} // namespace tq
