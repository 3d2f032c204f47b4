/*
 * Shows one due payment in the layout that suits the width and connects its buttons to the router.
 * DueInvoice gives Responsive three builders, the narrow and wide ones being the same, and
 * Responsive supplies the current view. Both kinds of page extend InvoicePage, which draws the
 * sheet and places the buttons; they add a button that pops the page and one that pushes the
 * receipt preview.
 */
#include "ui/invoice/due_invoice.h"

#include "ui/invoice/view_pdf.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// A divisor, not a fraction: a window 900 wide gives a card of 750.
constexpr qreal kTabletCardShare = 1.2;

void openReceipt(AppContext& app, const DueTransactionModel& due,
                 const PersonalInformationModel& profile)
{
    app.router.pushPage(new ViewDuePDF(app, due, profile));
}

// Closes the due page: the router's top page is the one holding the statement.
void closeDuePage(AppContext& app)
{
    app.router.pop();
}

// The statement sheet of the narrow and the wide windows, with the page's own buttons.
class DueStatement final : public InvoicePage {
public:
    // The base is initialised first, so the sheet content is made from both arguments before they
    // are moved into the members. The members are kept for the receipt, which is built on click.
    DueStatement(AppContext& app, DueTransactionModel due, PersonalInformationModel profile)
        : InvoicePage(app, dueSheetContent(due, profile), nullptr)
        , m_due(std::move(due))
        , m_profile(std::move(profile))
    {
        setObjectName(u"dueStatement"_s);
        addButton(u"Annuler"_s, theme::Glyph::Close, [this] { closeDuePage(m_app); });
        addButton(u"impression"_s, theme::Glyph::Print,
                  [this] { openReceipt(m_app, m_due, m_profile); });
    }

private:
    DueTransactionModel m_due;
    PersonalInformationModel m_profile;
};

} // namespace

DueInvoice::DueInvoice(AppContext& app, DueTransactionModel dueTransaction,
                       PersonalInformationModel profile, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"dueInvoice"_s);
    // The builders hold their own copies because Responsive keeps them and may call them after
    // this constructor has returned. The context is held by reference and must outlive the page.
    const auto statement = [&app, dueTransaction, profile] {
        return new DueStatement(app, dueTransaction, profile);
    };
    m_responsive = new Responsive(
        statement,
        [&app, dueTransaction, profile] { return new TabDueInvoice(app, dueTransaction, profile); },
        statement);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_responsive);
}

DueInvoice::~DueInvoice() = default;

Responsive::Layout DueInvoice::layout() const
{
    return m_responsive->layout();
}

InvoicePage* DueInvoice::currentView() const
{
    return qobject_cast<InvoicePage*>(m_responsive->currentView());
}

TabDueInvoice::TabDueInvoice(AppContext& app, DueTransactionModel dueTransaction,
                             PersonalInformationModel profile, QWidget* parent)
    : InvoicePage(app, tabletDueSheetContent(dueTransaction, profile), parent)
    , m_due(std::move(dueTransaction))
    , m_profile(std::move(profile))
{
    setObjectName(u"tabDueInvoice"_s);
    // Has to come before the first addButton, which lays the buttons out at once and reads this
    // setting.
    setLabelsAlwaysShown(true);
    addButton(u"Annuler"_s, theme::Glyph::Close, [this] { closeDuePage(m_app); });
    addButton(u"La facture d'impression"_s, theme::Glyph::Print,
              [this] { openReceipt(m_app, m_due, m_profile); });
}

TabDueInvoice::~TabDueInvoice() = default;

// Measured on the whole window, not on this page, and rounded: 1000 / 1.2 gives 833.
int TabDueInvoice::sheetWidth() const
{
    return qRound(window()->width() / kTabletCardShare);
}

} // namespace tq
