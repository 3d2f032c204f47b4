#pragma once

#include "document/receipt_printer.h"

#include <QDialog>

#include <optional>

class QListWidget;
class QListWidgetItem;

namespace tq {

// "Select Printer": the system's printers by name, the default one first in italics. Choosing
// one closes the dialog; closing it otherwise chooses none.
class PrinterPicker final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterPicker)

public:
    PrinterPicker(const QList<PrinterDesc>& printers, QWidget* parent);
    ~PrinterPicker() override;

    std::optional<QString> chosen() const { return m_chosen; }

    // Opens the picker over `parent` and waits for the choice.
    static std::optional<QString> pick(const QList<PrinterDesc>& printers, QWidget* parent);

private:
    void onPrinterActivated(QListWidgetItem* item);

    QListWidget* m_list;
    std::optional<QString> m_chosen;
};

} // namespace tq
