#pragma once

#include "document/receipt_printer.h"
#include "model/personal_information_model.h"
#include "model/transaction_model.h"

class QWidget;

namespace tq {

class Overlay;
class ProviderScope;

// The one receipt printer holder of the program, kept by the provider scope for the run.
LoadPrinter& loadPrinter(ProviderScope& scope);

// Prints the ticket on the receipt printer, or on a printer picked over `context` when none is
// held or the held one has gone. Returns once the job is under way; a failed job shows
// "Impression impossible : ..." in the message bar, a picker closed without a choice nothing.
void generateSaleTicket(QWidget* context, Overlay& overlay, LoadPrinter& printers,
                        const SaleTransactionModel& sale, const PersonalInformationModel& profile);
void generatePurchaseTicket(QWidget* context, Overlay& overlay, LoadPrinter& printers,
                            const PurchaseTransactionModel& purchase,
                            const PersonalInformationModel& profile);

} // namespace tq
