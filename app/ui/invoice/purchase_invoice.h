#pragma once

#include "model/personal_information_model.h"
#include "model/transaction_model.h"
#include "ui/invoice/invoice_page.h"

namespace tq {

// One purchase as an invoice sheet, with the actions of the sale invoice. `isPurchase`: the
// page follows the purchase just confirmed, and "Annuler" then leaves one fresh purchase screen
// over the dashboard; otherwise it closes the page.
class PurchaseInvoice final : public InvoicePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchaseInvoice)

public:
    PurchaseInvoice(AppContext& app, PurchaseTransactionModel purchaseTransaction,
                    PersonalInformationModel profile, bool isPurchase, QWidget* parent = nullptr);
    ~PurchaseInvoice() override;

private:
    void onCancelClicked();
    void onPrintClicked();
    void onTicketClicked();

    PurchaseTransactionModel m_purchase;
    PersonalInformationModel m_profile;
    bool m_isPurchase;
};

} // namespace tq
