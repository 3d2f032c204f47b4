#pragma once

#include "document/receipt_printer.h"

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tq {

// "Select Printer": the system's printers by name, the default one first in italics, or
// "Aucune imprimante trouvée." when there is none. Choosing one closes the dialog; "Annuler",
// or closing it otherwise, chooses none.
class PrinterPicker final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterPicker)

public:
    PrinterPicker(const QList<PrinterDesc>& printers, QWidget* parent);
    ~PrinterPicker() override;

    std::optional<QString> chosen() const { return m_chosen; }
    QListWidget* list() const { return m_list; }
    QLabel* noPrinterText() const { return m_none; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Opens the picker over `parent` and waits for the choice.
    static std::optional<QString> pick(const QList<PrinterDesc>& printers, QWidget* parent);

private:
    void onPrinterActivated(QListWidgetItem* item);

    QListWidget* m_list;
    QLabel* m_none;
    QPushButton* m_cancel;
    std::optional<QString> m_chosen;
};

} // namespace tq
