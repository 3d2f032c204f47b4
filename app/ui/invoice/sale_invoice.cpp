#include "ui/invoice/sale_invoice.h"

#include "ui/invoice/view_pdf.h"
#include "ui/print/ticket_printing.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

using namespace Qt::StringLiterals;

namespace tq {

SaleInvoice::SaleInvoice(AppContext& app, SaleTransactionModel saleTransaction,
                         PersonalInformationModel profile, bool isPosScreen, QWidget* parent)
    : InvoicePage(app, saleSheetContent(saleTransaction, profile), parent)
    , m_sale(std::move(saleTransaction))
    , m_profile(std::move(profile))
    , m_isPosScreen(isPosScreen)
{
    setObjectName(u"saleInvoice"_s);
    addButton(u"Annuler"_s, theme::Glyph::Close, [this] { onCancelClicked(); });
    addButton(u"Impression la facture"_s, theme::Glyph::Pdf, [this] { onPrintClicked(); });
    addButton(u"Ticket"_s, theme::Glyph::Print, [this] { onTicketClicked(); });
}

SaleInvoice::~SaleInvoice() = default;

void SaleInvoice::onCancelClicked()
{
    // The invoice, payment and cart pages of the sale go: kept, they would pile up all day, and
    // a payment page reached by going back could send its sale again.
    if (m_isPosScreen)
        m_app.router.openFromSidebar(u"/posSale"_s);
    else
        m_app.router.pop();
}

void SaleInvoice::onPrintClicked()
{
    m_app.router.pushPage(new ViewSalePDF(m_app, m_sale, m_profile));
}

void SaleInvoice::onTicketClicked()
{
    generateSaleTicket(this, m_app.overlay, loadPrinter(m_app.providers), m_sale, m_profile);
}

} // namespace tq
