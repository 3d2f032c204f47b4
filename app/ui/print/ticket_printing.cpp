/*
 * Turns a sale or purchase into ticket content and sends it to a printer. Both public functions go
 * through printTicketContent(), which settles the printer's name first, asking the user if
 * necessary, and queues the job on the event loop. loadPrinter() supplies the printer holder they
 * work with.
 */
#include "ui/print/ticket_printing.h"

#include "provider/provider_scope.h"
#include "ui/print/printer_picker.h"
#include "ui/shell/overlay.h"

#include <QPointer>
#include <QTimer>

namespace tq {

namespace {

void printTicketContent(QWidget* context, Overlay& overlay, LoadPrinter& printers,
                        const TicketContent& content)
{
    QString name;
    if (const std::optional<PrinterDesc> held = printers.listedReceiptPrinter()) {
        name = held->name;
    } else {
        const std::optional<QString> chosen = PrinterPicker::pick(printers.printers(), context);
        if (!chosen)
            return;
        name = *chosen;
    }
    // Spooling takes a moment: the tap returns first.
    QPointer<LoadPrinter> holder(&printers);
    QPointer<Overlay> messages(&overlay);
    // The lambda owns copies of the name and content, because the caller's references may be gone
    // when it runs. The guarded pointers cover the holder and the overlay being destroyed in
    // between; without an overlay a failure goes unshown.
    QTimer::singleShot(0, &printers, [holder, messages, name, content] {
        if (!holder)
            return;
        const Result<Done> printed = holder->print(name, content);
        if (!printed.ok() && messages)
            messages->showMessageBar(printed.error().message);
    });
}

} // namespace

LoadPrinter& loadPrinter(ProviderScope& scope)
{
    // The holder is a direct child of the scope, so later calls find the same one and Qt deletes
    // it with the scope.
    if (auto* held = scope.findChild<LoadPrinter*>(QString(), Qt::FindDirectChildrenOnly))
        return *held;
    return *new LoadPrinter(&scope);
}

void generateSaleTicket(QWidget* context, Overlay& overlay, LoadPrinter& printers,
                        const SaleTransactionModel& sale, const PersonalInformationModel& profile)
{
    printTicketContent(context, overlay, printers, saleTicketContent(sale, profile));
}

void generatePurchaseTicket(QWidget* context, Overlay& overlay, LoadPrinter& printers,
                            const PurchaseTransactionModel& purchase,
                            const PersonalInformationModel& profile)
{
    printTicketContent(context, overlay, printers, purchaseTicketContent(purchase, profile));
}

} // namespace tq
