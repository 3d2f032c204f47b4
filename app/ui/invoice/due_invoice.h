#pragma once

#include "model/personal_information_model.h"
#include "model/transaction_model.h"
#include "ui/invoice/invoice_page.h"
#include "ui/shell/shared_widgets.h"

namespace tq {

// One due payment as a statement, "Solde dû", laid out by the width the page gets: below 750
// the sheet with icon-only buttons, from 1100 the sheet with labelled ones, in between the
// tablet card with buttons of its own. Every button that prints opens the due receipt in the
// preview, from which it prints or is saved.
class DueInvoice final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DueInvoice)

public:
    DueInvoice(AppContext& app, DueTransactionModel dueTransaction,
               PersonalInformationModel profile, QWidget* parent = nullptr);
    ~DueInvoice() override;

    Responsive::Layout layout() const;
    // The statement of the current layout.
    InvoicePage* currentView() const;

private:
    Responsive* m_responsive;
};

// The tablet statement: a card as wide as the window divided by 1.2, on the light page, with
// "Annuler" and "La facture d'impression" always labelled. It names no seller.
class TabDueInvoice final : public InvoicePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabDueInvoice)

public:
    TabDueInvoice(AppContext& app, DueTransactionModel dueTransaction,
                  PersonalInformationModel profile, QWidget* parent = nullptr);
    ~TabDueInvoice() override;

protected:
    int sheetWidth() const override;

private:
    DueTransactionModel m_due;
    PersonalInformationModel m_profile;
};

} // namespace tq
