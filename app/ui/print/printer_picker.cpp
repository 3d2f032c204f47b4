/*
 * Lets the user pick one printer in a modal dialog and hands back its name. The constructor fills
 * the list from a sorted copy of the printers; a click or activation stores the name and accepts
 * the dialog, and pick() turns any other ending into an empty optional.
 */
#include "ui/print/printer_picker.h"

#include "ui/shell/payment_parts.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

PrinterPicker::PrinterPicker(const QList<PrinterDesc>& printers, QWidget* parent)
    : QDialog(parent)
    , m_list(new QListWidget)
{
    setWindowTitle(u"Select Printer"_s);
    setModal(true);
    setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(u"Select Printer"_s);
    title->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    layout->addWidget(title);

    QList<PrinterDesc> ordered = printers;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PrinterDesc& a, const PrinterDesc& b) {
                         // The default printer goes before the others and the rest follow by name
                         // in the user's locale: with Ticket as default, Office, Ticket, Annex
                         // becomes Ticket, Annex, Office. Equal names keep the order they came in.
                         if (a.isDefault != b.isDefault)
                             return a.isDefault;
                         return a.name.localeAwareCompare(b.name) < 0;
                     });
    m_list->setObjectName(u"printerList"_s);
    m_list->setFont(theme::font(theme::manrope(), 14));
    for (const PrinterDesc& printer : ordered) {
        auto* item = new QListWidgetItem(printer.name, m_list);
        // The name is also kept as item data, which is what onPrinterActivated() reads, so the
        // choice does not depend on the displayed text.
        item->setData(Qt::UserRole, printer.name);
        if (printer.isDefault) {
            QFont italic = m_list->font();
            italic.setItalic(true);
            item->setFont(italic);
        }
    }
    layout->addWidget(m_list);
    // Activation covers the keyboard's Enter key, the click signal below a single mouse click.
    connect(m_list, &QListWidget::itemActivated, this, &PrinterPicker::onPrinterActivated);
    connect(m_list, &QListWidget::itemClicked, this, &PrinterPicker::onPrinterActivated);

    // Without a printer the list would stand empty with no word and no way out but the
    // window's own buttons.
    m_none = new QLabel(u"Aucune imprimante trouvée."_s);
    m_none->setObjectName(u"noPrinter"_s);
    m_none->setFont(theme::font(theme::manrope(), 14));
    m_none->setWordWrap(true);
    layout->addWidget(m_none);
    // Exactly one of the two widgets shows, depending on whether there are printers.
    m_list->setVisible(!ordered.isEmpty());
    m_none->setVisible(ordered.isEmpty());

    m_cancel = paymentparts::actionButton(u"Annuler"_s, theme::danger());
    m_cancel->setObjectName(u"cancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

PrinterPicker::~PrinterPicker() = default;

void PrinterPicker::onPrinterActivated(QListWidgetItem* item)
{
    // Stored before accept(), which ends the exec() that pick() is waiting in.
    m_chosen = item->data(Qt::UserRole).toString();
    accept();
}

std::optional<QString> PrinterPicker::pick(const QList<PrinterDesc>& printers, QWidget* parent)
{
    PrinterPicker picker(printers, parent);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.chosen();
}

} // namespace tq
