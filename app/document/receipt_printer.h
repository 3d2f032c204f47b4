#pragma once

#include "core/result.h"
#include "document/document_content.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;

namespace tq {

// A printer as the system lists it.
struct PrinterDesc {
    QString name;  // what printing takes
    QString model; // make and model; empty when the system knows none
    bool isDefault = false;
    bool available = true;

    bool operator==(const PrinterDesc&) const = default;
};

// The system's printers (through CUPS on this platform).
QList<PrinterDesc> systemPrinters();

// The receipt printer among `printers`: the last one whose model names "Star", "TSP" or
// "EPSON" (case as written). A printer without a model is passed over, not the end of the
// search.
std::optional<PrinterDesc> chooseReceiptPrinter(const QList<PrinterDesc>& printers);

// The ticket printed on `printer`, which the caller has set up (a system printer, or a PDF
// file in tests): no dialog, the ticket's own page size, job "Document". The error's message
// reads "Impression impossible : <reason>".
Result<Done> printTicket(QPrinter& printer, const TicketContent& content);
// The same on the system printer named `printerName`.
Result<Done> printTicketOn(const QString& printerName, const TicketContent& content);

// The receipt printer the program holds for the run, and the print system it asks: tests
// hand in a list and a print job of their own. It never announces a change; whoever prints
// reads selectedPrinter() at that moment.
class LoadPrinter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadPrinter)

public:
    using PrinterList = std::function<QList<PrinterDesc>()>;
    using TicketJob = std::function<Result<Done>(const QString& printerName, const TicketContent&)>;

    explicit LoadPrinter(QObject* parent = nullptr);
    LoadPrinter(PrinterList printers, TicketJob job, QObject* parent = nullptr);
    ~LoadPrinter() override;

    const std::optional<PrinterDesc>& selectedPrinter() const { return m_selected; }
    // Searches afresh, so a receipt printer that has gone is no longer held.
    void loadPrinters();

    QList<PrinterDesc> printers() const;
    // The held printer while the system still lists it, else none.
    std::optional<PrinterDesc> listedReceiptPrinter() const;
    Result<Done> print(const QString& printerName, const TicketContent& content) const;

private:
    PrinterList m_printers;
    TicketJob m_job;
    std::optional<PrinterDesc> m_selected;
};

} // namespace tq
