/*
 * Lays a scrolling invoice sheet under a row of buttons that belongs to no layout and is placed by
 * hand. The sheet is built by a ProviderSlot tied to the shop profile, while the buttons are added
 * by the derived pages. follow() brings the sheet width, the button style and the row position up
 * to date; it runs on resize, on show and after a button is added.
 */
#include "ui/invoice/invoice_page.h"

#include "provider/provider_scope.h"
#include "ui/invoice/invoice_look.h"
#include "ui/shell/provider_slot.h"
#include "ui/shell/app_context.h"
#include "ui/shell/shared_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kSheetWidth = 700;
constexpr int kMargin = 20;
// Room under the sheet, so that the floating buttons never cover its last totals.
constexpr int kRoomForButtons = 100;

} // namespace

InvoicePage::InvoicePage(AppContext& app, const InvoiceSheetContent& content, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_scroll(new QScrollArea)
    , m_buttonRow(new QWidget(this))
    , m_buttonLayout(new QHBoxLayout(m_buttonRow))
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme::page());
    setPalette(background);

    PictureLoader& pictures = app.pictures;
    // The builder keeps its own copy of the content, since the slot can call it after the
    // constructor's argument is gone. The picture loader is held by reference and must outlive the
    // slot.
    m_slot = new ProviderSlot({&app.providers.profileDetailsProvider},
                              [content, &pictures] { return new InvoiceSheet(content, pictures); });
    // The default width is used because a virtual call in a base constructor wouldn't reach the
    // derived sheetWidth(); follow() sets the page's own width later.
    m_slot->setFixedWidth(kSheetWidth);

    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kMargin, kMargin, kMargin, kRoomForButtons);
    column->addWidget(m_slot, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addStretch(1);

    m_scroll->setWidget(body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout->setSpacing(20);
    // The scroll area became a child of the page after the row did and would lie on top of it.
    m_buttonRow->raise();
}

InvoicePage::~InvoicePage() = default;

QPushButton* InvoicePage::button(const QString& label) const
{
    // Compared by accessible name, since the visible text has a leading blank or is empty when
    // compact.
    for (QPushButton* button : m_buttons) {
        if (button->accessibleName() == label)
            return button;
    }
    return nullptr;
}

InvoiceSheet* InvoicePage::sheet() const
{
    return qobject_cast<InvoiceSheet*>(m_slot->card());
}

QPushButton* InvoicePage::addButton(const QString& label, theme::Glyph glyph,
                                    std::function<void()> action)
{
    QPushButton* button = invoicelook::pillButton(label, glyph);
    connect(button, &QPushButton::clicked, this, std::move(action));
    m_buttonLayout->addWidget(button);
    m_buttons.append(button);
    // The row is wider now, so it has to be sized and placed again.
    follow();
    return button;
}

int InvoicePage::sheetWidth() const
{
    return kSheetWidth;
}

void InvoicePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    follow();
}

// Before being shown, the page may not be in its final window yet, and the widths read from the
// window would be wrong.
void InvoicePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

// The order matters: compact mode changes the button widths, adjustSize takes them over, and the
// move then uses the new size. On a page of 1000 by 800, a row of 300 by 48 goes to 680, 732,
// which leaves 20 at the right and at the bottom.
void InvoicePage::follow()
{
    m_slot->setFixedWidth(sheetWidth());
    const bool compact = !m_labelsAlwaysShown && Responsive::isMobileDevice(this);
    for (QPushButton* button : std::as_const(m_buttons))
        invoicelook::setCompact(button, compact);
    m_buttonRow->adjustSize();
    m_buttonRow->move(width() - m_buttonRow->width() - kMargin,
                      height() - m_buttonRow->height() - kMargin);
    m_buttonRow->raise();
}

} // namespace tq
