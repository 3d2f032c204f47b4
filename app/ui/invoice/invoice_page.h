#pragma once

#include "ui/invoice/invoice_sheet.h"
#include "ui/shell/theme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace tq {

struct AppContext;
class ProviderSlot;

// The frame of the invoice screens: the sheet on the page, scrolling both ways so that no part
// of a long invoice is out of reach; a progress indicator while the shop profile loads, or its
// error; and the page's buttons floating at the bottom right, which work in every state. The
// sheet always shows the profile it was given, not the one that loads.
class InvoicePage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoicePage)

public:
    ~InvoicePage() override;

    // The button labelled `label` (icon-only buttons keep it as their accessible name).
    QPushButton* button(const QString& label) const;
    QList<QPushButton*> buttons() const { return m_buttons; }
    // Null while the profile loads, or when its load failed.
    InvoiceSheet* sheet() const;
    ProviderSlot* profileSlot() const { return m_slot; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    InvoicePage(AppContext& app, const InvoiceSheetContent& content, QWidget* parent);

    QPushButton* addButton(const QString& label, theme::Glyph glyph, std::function<void()> action);
    // Below a window width of 750 the buttons show their icons alone; the tablet card keeps
    // its labels.
    void setLabelsAlwaysShown(bool shown) { m_labelsAlwaysShown = shown; }
    // The sheet's width; 700 unless the page sets it.
    virtual int sheetWidth() const;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    AppContext& m_app;

private:
    void follow();

    QScrollArea* m_scroll;
    ProviderSlot* m_slot;
    QWidget* m_buttonRow;
    QHBoxLayout* m_buttonLayout;
    QList<QPushButton*> m_buttons;
    bool m_labelsAlwaysShown = false;
};

} // namespace tq
