#pragma once

#include "document/document_content.h"

#include <QByteArray>
#include <QPageLayout>

class QPagedPaintDevice;

namespace tq {

// The receipt ticket: 80 × 200 mm pages with 5 mm margins; a long ticket continues on further
// pages of the same size. One layout for the PDF writer and for the receipt printer.

// 80 × 200 mm, portrait, no margins of the device's own (the layout keeps its 5 mm).
QPageLayout ticketPageLayout();

bool paintTicket(QPagedPaintDevice& device, const TicketContent& content);

QByteArray saleTicketPdf(const SaleTransactionModel& sale, const PersonalInformationModel& profile);
QByteArray purchaseTicketPdf(const PurchaseTransactionModel& purchase,
                             const PersonalInformationModel& profile);

} // namespace tq
