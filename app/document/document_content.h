#pragma once

#include "model/personal_information_model.h"
#include "model/transaction_model.h"

#include <QList>
#include <QString>

namespace tq {

// What each document prints, worked out from its record and the shop profile: every text as
// it stands on the page. The painters only place them.

struct LabelValue {
    QString label;
    QString value;
    bool bold = false;

    bool operator==(const LabelValue&) const = default;
};

// The A4 sale or purchase invoice.
struct InvoiceContent {
    struct Line {
        QString position; // from 1
        QString article;
        QString quantity;
        QString unitPrice;
        QString lineTotal;

        bool operator==(const Line&) const = default;
    };

    QString companyName;
    QString address; // "Adresse: ..." on a sale; empty on a purchase, which has no such line
    QString phone;   // "Tel: ..."
    LabelValue billedTo;
    LabelValue customerPhone;
    LabelValue seller;
    LabelValue invoiceNumber;
    LabelValue date;
    QList<Line> lines;
    QString paymentType; // "Mode de paiement: ..."
    QString amountInWords;
    QList<LabelValue> totalsAboveBox;
    QString totalBox; // "Montant total: ..."
    QList<LabelValue> totalsBelowBox;
};

// The A4 receipt of one due payment.
struct DueReceiptContent {
    QString companyName;
    QString phone; // "Tel: ..."
    QString customerName;
    QString customerPhone; // "N° de contact:..."
    QString receiptNumber; // "#12", after the bold "reçu n°:"
    QString date;          // "Date:2026-12-14"
    QString amountInWords;
    QString amount;
};

// The 80 × 200 mm receipt ticket.
struct TicketContent {
    struct Line {
        QString article;
        QString price;
        QString quantity;
        QString total;

        bool operator==(const Line&) const = default;
    };

    QString companyName;
    QString seller; // "Vendeur: ..."
    QString countryName;
    QString phone;         // "Tel: ..."
    QString customerName;  // "Nom  :  ..."
    QString customerPhone; // "Mobile: ..."
    QList<Line> lines;
    QList<LabelValue> totals; // the bold row is "TOTAL"
    QString date;             // as stored
    QString closing;
};

InvoiceContent saleInvoiceContent(const SaleTransactionModel& sale,
                                  const PersonalInformationModel& profile);
InvoiceContent purchaseInvoiceContent(const PurchaseTransactionModel& purchase,
                                      const PersonalInformationModel& profile);
DueReceiptContent dueReceiptContent(const DueTransactionModel& due,
                                    const PersonalInformationModel& profile);
TicketContent saleTicketContent(const SaleTransactionModel& sale,
                                const PersonalInformationModel& profile);
TicketContent purchaseTicketContent(const PurchaseTransactionModel& purchase,
                                    const PersonalInformationModel& profile);

// The seller a document names: the record's, or "Admin" when it is absent, empty or "null".
QString sellerOrAdmin(const std::optional<QString>& sellerName);

} // namespace tq
