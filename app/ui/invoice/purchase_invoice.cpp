/*
 * Shows a purchase through the shared invoice page and adds three actions: leave, open the PDF
 * view, print a ticket. The record and profile are kept as members because the last two work from
 * them, not from the texts on the sheet.
 */
#include "ui/invoice/purchase_invoice.h"

#include "ui/invoice/view_pdf.h"
#include "ui/print/ticket_printing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

using namespace Qt::StringLiterals;

namespace tq {

// The base is initialised first, so the sheet content is worked out from the arguments before they
// are moved into the members.
PurchaseInvoice::PurchaseInvoice(AppContext& app, PurchaseTransactionModel purchaseTransaction,
                                 PersonalInformationModel profile, bool isPurchase, QWidget* parent)
    : InvoicePage(app, purchaseSheetContent(purchaseTransaction, profile), parent)
    , m_purchase(std::move(purchaseTransaction))
    , m_profile(std::move(profile))
    , m_isPurchase(isPurchase)
{
    setObjectName(u"purchaseInvoice"_s);
    addButton(u"Annuler"_s, theme::Glyph::Close, [this] { onCancelClicked(); });
    addButton(u"Impression la facture"_s, theme::Glyph::Pdf, [this] { onPrintClicked(); });
    addButton(u"Ticket"_s, theme::Glyph::Print, [this] { onTicketClicked(); });
}

PurchaseInvoice::~PurchaseInvoice() = default;

void PurchaseInvoice::onCancelClicked()
{
    // As after a sale: the pages of the purchase go, so that none of them is reached again.
    if (m_isPurchase)
        m_app.router.openFromSidebar(u"/purchase"_s);
    else
        m_app.router.pop();
}

void PurchaseInvoice::onPrintClicked()
{
    m_app.router.pushPage(new ViewPurchasePDF(m_app, m_purchase, m_profile));
}

void PurchaseInvoice::onTicketClicked()
{
    // The printer is looked up at each click, not once when the page opens.
    generatePurchaseTicket(this, m_app.overlay, loadPrinter(m_app.providers), m_purchase,
                           m_profile);
}

} // namespace tq
