/*
 * Picks a receipt printer among the system's printers and prints tickets on a named one, with
 * failures returned as an Error holding a code and a French message. LoadPrinter reaches the print
 * system through two functions, one listing and one printing, which its short constructor sets to
 * the real ones. loadPrinters() has to run before listedReceiptPrinter() can find anything,
 * because the latter compares the remembered choice with a fresh list.
 */
#include "document/receipt_printer.h"

#include "document/ticket_document.h"

#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

Error printError(const QString& code, const QString& reason)
{
    return {code, u"Impression impossible : "_s + reason, 0};
}

} // namespace

QList<PrinterDesc> systemPrinters()
{
    QList<PrinterDesc> printers;
    const QList<QPrinterInfo> infos = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo& info : infos) {
        // Error is the one state that makes a printer unavailable; a busy one still counts as
        // available.
        printers.append({info.printerName(), info.makeAndModel(), info.isDefault(),
                         info.state() != QPrinter::Error});
    }
    return printers;
}

std::optional<PrinterDesc> chooseReceiptPrinter(const QList<PrinterDesc>& printers)
{
    std::optional<PrinterDesc> chosen;
    for (const PrinterDesc& printer : printers) {
        const QString& model = printer.model;
        if (model.contains(u"Star"_s) || model.contains(u"TSP"_s) || model.contains(u"EPSON"_s))
            chosen = printer;
    }
    return chosen;
}

Result<Done> printTicket(QPrinter& printer, const TicketContent& content)
{
    printer.setDocName(u"Document"_s);
    if (!paintTicket(printer, content))
        return printError(u"PRINT_NOT_STARTED"_s, u"l'imprimante n'accepte pas le travail."_s);
    // Read after painting, so that an error raised during the job is reported even though
    // paintTicket() succeeded.
    if (printer.printerState() == QPrinter::Error)
        return printError(u"PRINT_FAILED"_s, u"l'imprimante a signalé une erreur."_s);
    return Done{};
}

Result<Done> printTicketOn(const QString& printerName, const TicketContent& content)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return printError(u"PRINTER_GONE"_s,
                          u"l'imprimante « %1 » n'est plus disponible."_s.arg(printerName));
    QPrinter printer(info, QPrinter::HighResolution);
    return printTicket(printer, content);
}

LoadPrinter::LoadPrinter(QObject* parent)
    : LoadPrinter(systemPrinters, printTicketOn, parent)
{
}

LoadPrinter::LoadPrinter(PrinterList printers, TicketJob job, QObject* parent)
    : QObject(parent)
    , m_printers(std::move(printers))
    , m_job(std::move(job))
{
}

LoadPrinter::~LoadPrinter() = default;

void LoadPrinter::loadPrinters()
{
    m_selected = chooseReceiptPrinter(printers());
}

QList<PrinterDesc> LoadPrinter::printers() const
{
    // Calling an empty std::function throws, so a missing list function counts as no printers.
    return m_printers ? m_printers() : QList<PrinterDesc>{};
}

std::optional<PrinterDesc> LoadPrinter::listedReceiptPrinter() const
{
    if (!m_selected)
        return std::nullopt;
    const QList<PrinterDesc> listed = printers();
    for (const PrinterDesc& printer : listed) {
        // The name alone decides, and the fresh entry is returned, so its availability is current
        // rather than that of the moment of choosing.
        if (printer.name == m_selected->name)
            return printer;
    }
    return std::nullopt;
}

Result<Done> LoadPrinter::print(const QString& printerName, const TicketContent& content) const
{
    return m_job(printerName, content);
}

} // namespace tq
