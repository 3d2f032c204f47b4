/*
 * Lets the user collect serial numbers for a product: an entry with a button, and under it a
 * scrolling box with the numbers in two columns. m_serials is the list that counts, and redraw()
 * rebuilds the cells and m_removeButtons from it after every change. add() and removeAt() redraw
 * first and then emit serialsChanged(), so a listener finds list and cells in agreement.
 * setSerials() replaces the list without checks and without the signal.
 */
#include "ui/product/serial_number_box.h"

#include "repository/product_repo.h"
#include "ui/product/product_checks.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

SerialNumberBox::SerialNumberBox(Overlay& overlay, int entryWidth, QWidget* parent)
    : QWidget(parent)
    , m_overlay(overlay)
    , m_entryWidth(entryWidth)
    , m_entry(new FormField(u"Numéro de série"_s, u"Entrer le numéro de série"_s))
    , m_add(new QPushButton(u"Ajouter"_s))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_entry->setFixedWidth(400);
    m_add->setObjectName(u"serialAddButton"_s);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    m_add->setFixedHeight(46);
    m_add->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; "
                         "border-radius: 8px; padding: 0 22px; }"_s.arg(theme::success().name(),
                                                                        theme::card().name()));
    row->addWidget(m_entry);
    row->addWidget(m_add, 0, Qt::AlignBottom);
    row->addStretch(1);
    column->addLayout(row);

    auto* box = new QScrollArea;
    box->setObjectName(u"serialBox"_s);
    box->setFixedSize(400, 150);
    // Lets the inner widget grow with its grid, so that the box scrolls once the rows need more
    // than its 150 pixels.
    box->setWidgetResizable(true);
    box->setStyleSheet(u"QScrollArea#serialBox { border: 1px solid %1; border-radius: 8px; "
                       "background: %2; }"_s.arg(theme::border().name(), theme::card().name()));
    auto* inside = new QWidget;
    m_grid = new QGridLayout(inside);
    m_grid->setContentsMargins(10, 8, 10, 8);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(4);
    m_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    box->setWidget(inside);
    column->addWidget(box);

    connect(m_add, &QPushButton::clicked, this, [this] { add(m_entry->text()); });
    // Enter in the field takes the same path as the button, with the same checks.
    connect(m_entry->lineEdit(), &QLineEdit::returnPressed, this, [this] { add(m_entry->text()); });
}

SerialNumberBox::~SerialNumberBox() = default;

void SerialNumberBox::setSerials(const QStringList& serials)
{
    // No signal is sent, so filling the box from code does not look like a change made by the
    // user.
    m_serials = serials;
    redraw();
}

QToolButton* SerialNumberBox::removeButton(int index) const
{
    return index >= 0 && index < m_removeButtons.size() ? m_removeButtons.at(index) : nullptr;
}

bool SerialNumberBox::add(const QString& candidate)
{
    const QString serial = candidate.trimmed();
    // A refused entry, blank or duplicate, leaves the typed text in the field so that it can be
    // corrected.
    if (productchecks::isBlank(serial)) {
        m_overlay.showError(u"Entrez un numéro de série."_s);
        return false;
    }
    const QString key = ProductRepo::serialKey(serial);
    for (const QString& held : std::as_const(m_serials)) {
        // Numbers are compared by their serialKey, but the list keeps them as typed apart from the
        // blanks at the ends. The held ones are converted on each call, as no keys are stored.
        if (ProductRepo::serialKey(held) == key) {
            m_overlay.showError(u"Numéro de série déjà ajouté!"_s);
            return false;
        }
    }
    m_serials.append(serial);
    m_entry->setText(QString());
    redraw();
    Q_EMIT serialsChanged();
    return true;
}

void SerialNumberBox::removeAt(int index)
{
    // An index outside the list is ignored without a signal.
    if (index < 0 || index >= m_serials.size())
        return;
    m_serials.removeAt(index);
    redraw();
    Q_EMIT serialsChanged();
}

void SerialNumberBox::redraw()
{
    // takeAt() only detaches the item from the grid, so the cell and the item are both deleted
    // here. The label and the button are children of the cell and go with it.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers refer to buttons that were just deleted, and removeButton() must not hand them
    // out.
    m_removeButtons.clear();
    const QFont font = theme::font(theme::manrope(), 13);
    for (int i = 0; i < m_serials.size(); ++i) {
        auto* cell = new QWidget;
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* label = plaintext::label();
        label->setFont(font);
        label->setFixedWidth(m_entryWidth - 26);
        // The text is cut to the same width the label has: an entry width of 190 leaves 164
        // pixels. The tooltip below carries the whole number.
        label->setText(
            QFontMetrics(font).elidedText(m_serials.at(i), Qt::ElideRight, m_entryWidth - 26));
        label->setToolTip(plaintext::toolTip(m_serials.at(i)));
        auto* remove = new QToolButton;
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(theme::icon(theme::Glyph::Close, theme::danger(), 14));
        // The button remembers its position at the time of drawing. That holds only because each
        // change of the list goes through redraw(), which makes new buttons with new positions.
        connect(remove, &QToolButton::clicked, this, [this, i] { removeAt(i); });
        line->addWidget(label);
        line->addWidget(remove);
        m_removeButtons.append(remove);
        // Fills the grid line by line: number 0 goes to row 0, column 0, number 1 to its right,
        // and number 3 to row 1, column 1.
        m_grid->addWidget(cell, i / 2, i % 2);
    }
}

} // namespace tq
