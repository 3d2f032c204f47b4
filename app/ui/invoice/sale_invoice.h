#pragma once

#include "model/personal_information_model.h"
#include "model/transaction_model.h"
#include "ui/invoice/invoice_page.h"

namespace tq {

// One sale as an invoice sheet, with "Annuler", "Impression la facture" (the A4 invoice in the
// preview) and "Ticket" (the receipt ticket). `isPosScreen`: the page follows the sale just
// confirmed, and "Annuler" then leaves one fresh sale screen over the dashboard; otherwise it
// closes the page.
class SaleInvoice final : public InvoicePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaleInvoice)

public:
    SaleInvoice(AppContext& app, SaleTransactionModel saleTransaction,
                PersonalInformationModel profile, bool isPosScreen, QWidget* parent = nullptr);
    ~SaleInvoice() override;

private:
    void onCancelClicked();
    void onPrintClicked();
    void onTicketClicked();

    SaleTransactionModel m_sale;
    PersonalInformationModel m_profile;
    bool m_isPosScreen;
};

} // namespace tq
