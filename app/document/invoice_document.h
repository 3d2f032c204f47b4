#pragma once

#include "document/document_content.h"

#include <QByteArray>
#include <QImage>
#include <QPageLayout>

class QPagedPaintDevice;

namespace tq {

// The A4 documents: one layout painted on a PDF writer for the preview, or on a printer.
// The header and the footer stand on every page; the line table continues on further pages
// under its repeated heading. The logo is whatever the caller could fetch: a null picture
// leaves its place empty.

// A4, portrait, no margins (the layout keeps its own).
QPageLayout a4PageLayout();

bool paintInvoice(QPagedPaintDevice& device, const InvoiceContent& content, const QImage& logo);
bool paintDueReceipt(QPagedPaintDevice& device, const DueReceiptContent& content,
                     const QImage& logo);

// The documents as PDF bytes; empty only when no PDF could be written at all.
QByteArray generateSaleDocument2(const SaleTransactionModel& sale,
                                 const PersonalInformationModel& profile, const QImage& logo = {});
QByteArray generatePurchaseDocument2(const PurchaseTransactionModel& purchase,
                                     const PersonalInformationModel& profile,
                                     const QImage& logo = {});
QByteArray generateDueDocument(const DueTransactionModel& due,
                               const PersonalInformationModel& profile, const QImage& logo = {});

} // namespace tq
