/*
 * Provides the frameless modal panel that role dialogs fill through a header row and a scrolling
 * body. The header stays in place above the scroll area. A dialog adds its widgets first and then
 * calls fitHeight(), which measures both layouts.
 */
#include "ui/roles/role_dialog.h"

#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

RoleDialog::RoleDialog(int width, int radius, int margin, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_header(new QHBoxLayout)
    , m_body(new QVBoxLayout)
    , m_margin(margin)
{
    setModal(true);
    // The panel draws the background itself; without this, the window's square corners would show
    // behind its rounded ones.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(width);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame;
    panel->setObjectName(u"roleDialogPanel"_s);
    panel->setStyleSheet(
        u"QFrame#roleDialogPanel { background: %1; border: 1px solid %2; "
        "border-radius: %3px; }"_s.arg(theme::card().name(), theme::border().name())
            .arg(radius));
    outer->addWidget(panel);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(14);
    m_header->setSpacing(10);
    column->addLayout(m_header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(u"roleDialogContent"_s);
    content->setStyleSheet(
        u"QWidget#roleDialogContent { background: %1; }"_s.arg(theme::card().name()));
    m_body->setContentsMargins(0, 0, 6, 0);
    m_body->setSpacing(14);
    content->setLayout(m_body);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

RoleDialog::~RoleDialog() = default;

// Escape and closing the window also come through here in QDialog, so neither can dismiss the
// dialog while work is running.
void RoleDialog::reject()
{
    if (!m_working)
        QDialog::reject();
}

void RoleDialog::fitHeight()
{
    const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    // A parent window 900 high leaves room for 860. One 340 high leaves 300, below the minimum of
    // 320, so the screen's height is used instead, as it is without a parent.
    int room = over != nullptr ? over->height() - 40 : 0;
    if (room < 320)
        room = screen() != nullptr ? screen()->availableGeometry().height() - 80 : 700;
    const int wanted =
        m_header->sizeHint().height() + m_body->sizeHint().height() + 2 * m_margin + 16;
    // Content taller than the room is cut to it and scrolls in the body.
    resize(width(), qMin(wanted, room));
}

// The button is returned without a parent; the caller must put it in a layout, which then gives it
// an owner.
QToolButton* RoleDialog::iconButton(const QString& name, theme::Glyph glyph, const QColor& colour)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(theme::icon(glyph, colour, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace tq
