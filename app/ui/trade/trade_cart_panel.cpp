/*
 * Draws a cart as rows of controls and keeps the line totals, the count and the overall total in
 * step with it. redraw() drops the old rows and calls the rebuildRows() hook, through which a
 * derived panel makes each row with newRow() and hands it to finishRow(); refreshTotals() then
 * writes the figures. Typing in a paired entry takes a shorter path, through showEffect() to
 * refreshTotals(), and leaves the rows alone. A derived panel calls addLines() and addButtons()
 * while building itself, before its first redraw().
 */
#include "ui/trade/trade_cart_panel.h"

#include "ui/shell/overlay.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

QLabel* tradeCaption(const QString& content, int size, QFont::Weight weight,
                     std::optional<QColor> colour)
{
    auto* label = plaintext::label(content);
    label->setFont(theme::font(theme::manrope(), size, weight));
    if (colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *colour);
        label->setPalette(palette);
    }
    return label;
}

// The count and total labels come from the caller and are only written to here, not placed in a
// layout. The list, its hint and the two buttons have no parent widget until addLines() and
// addButtons() put them in the panel.
TradeCartPanel::TradeCartPanel(const TradeCartSide& side, Overlay& overlay, QLabel* count,
                               QLabel* total, QWidget* parent)
    : QFrame(parent)
    , m_side(side)
    , m_overlay(overlay)
    , m_layout(new QVBoxLayout(this))
    , m_lines(new QWidget)
    , m_linesLayout(new QVBoxLayout(m_lines))
    , m_emptyHint(tradeCaption(u"Le panier est vide : touchez un produit ou scannez son code."_s,
                               13, QFont::Normal, theme::textMuted()))
    , m_count(count)
    , m_total(total)
    , m_cancel(new QPushButton(u"Annuler"_s))
    , m_payment(new QPushButton(side.paymentText))
{
    setObjectName(m_side.objectName);
    setProperty("card", true);
    m_layout->setContentsMargins(16, 14, 16, 16);
    m_layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    for (const auto& [title, width] : std::as_const(m_side.headings)) {
        QLabel* label = tradeCaption(title, 13, QFont::Bold, theme::textMuted());
        // A positive width fixes the column and centres its title; 0 lets the column take the
        // remaining width, with the title at the left.
        if (width > 0)
            label->setFixedWidth(width);
        label->setAlignment(width > 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        header->addWidget(label, width > 0 ? 0 : 1);
    }
    m_layout->addLayout(header);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setProperty("divider", true);
    m_layout->addWidget(rule);

    connect(m_cancel, &QPushButton::clicked, this, &TradeCartPanel::cancelRequested);
    connect(m_payment, &QPushButton::clicked, this, &TradeCartPanel::paymentRequested);
}

TradeCartPanel::~TradeCartPanel() = default;

void TradeCartPanel::addLines()
{
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(4);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setMinimumHeight(80);
    m_linesLayout->addWidget(m_emptyHint);
    // The stretch must stay the last item: it holds the rows at the top, and finishRow() inserts
    // just before it.
    m_linesLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(m_side.linesName);
    scroll->setWidget(m_lines);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(200);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the background fill of the widget it is given back
    // on.
    m_lines->setAutoFillBackground(false);
    m_layout->addWidget(scroll, 1);
}

void TradeCartPanel::addButtons()
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel->setObjectName(m_side.cancelName);
    m_cancel->setStyleSheet(
        u"QPushButton { background: %1; color: white; border: none; "
        "border-radius: 8px; font-weight: 600; }"_s.arg(theme::rgba(theme::danger())));
    m_payment->setObjectName(m_side.paymentName);
    m_payment->setProperty("primary", true);
    for (QPushButton* button : {m_cancel, m_payment}) {
        button->setMinimumHeight(44);
        button->setFont(theme::font(theme::manrope(), 16, QFont::Bold));
        button->setFocusPolicy(Qt::StrongFocus);
        // Lets Enter press the focused button even outside a dialog, where a push button otherwise
        // answers only to Space.
        button->setAutoDefault(true);
        buttons->addWidget(button, 1);
    }
    m_layout->addLayout(buttons);
}

// The row has no parent until finishRow() inserts it in the list, so each row made here must be
// passed on.
QFrame* TradeCartPanel::newRow(QHBoxLayout** layout) const
{
    auto* widget = new QFrame;
    widget->setObjectName(m_side.rowName);
    *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(0, 2, 0, 2);
    (*layout)->setSpacing(6);
    return widget;
}

// Rows must arrive in cart order starting from 0, because refreshTotals() matches the labels to
// the cart lines by position alone.
void TradeCartPanel::finishRow(QFrame* widget, QHBoxLayout* layout, int row, QLabel* total,
                               QPushButton* remove, int actionWidth)
{
    total->setObjectName(u"lineTotal"_s);
    total->setFixedWidth(kLineTotalWidth);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(total);
    auto* removeBox = new QWidget;
    removeBox->setFixedWidth(actionWidth);
    auto* removeLayout = new QHBoxLayout(removeBox);
    removeLayout->setContentsMargins(0, 0, 0, 0);
    removeLayout->addWidget(remove, 0, Qt::AlignCenter);
    layout->addWidget(removeBox);
    connect(remove, &QPushButton::clicked, this, [this, row] {
        removeLine(row);
        redraw();
    });
    // With only the hint and the stretch present the count is 2, so the first row goes in at 1,
    // the next at 2, and the stretch stays last.
    m_linesLayout->insertWidget(m_linesLayout->count() - 1, widget);
    m_rowWidgets.append(widget);
    m_lineTotals.append(total);
}

void TradeCartPanel::showEffect(const SaleCart::EntryEffect& effect, QLineEdit* edited,
                                QLineEdit* paired)
{
    // Clearing wins over a paired text. Otherwise the edited box is left untouched, so the user's
    // text and cursor stay as they are while typing.
    if (effect.clearsBoth) {
        edited->clear();
        paired->clear();
    } else if (effect.pairedText) {
        paired->setText(*effect.pairedText);
    }
    if (!effect.error.isEmpty())
        m_overlay.showError(effect.error);
    refreshTotals();
}

void TradeCartPanel::pairEntries(QLineEdit* percent, QLineEdit* amount, EntrySetter byPercent,
                                 EntrySetter byAmount)
{
    // textEdited is emitted for the user's typing but not for setText(), so filling the paired box
    // does not set off its own handler and the two cannot chase each other.
    connect(percent, &QLineEdit::textEdited, this, [this, percent, amount, byPercent] {
        showEffect(byPercent(percent->text()), percent, amount);
    });
    connect(amount, &QLineEdit::textEdited, this, [this, percent, amount, byAmount] {
        showEffect(byAmount(amount->text()), amount, percent);
    });
}

void TradeCartPanel::chainTabs(const QList<QWidget*>& entries)
{
    QList<QWidget*> chain = entries;
    chain << m_payment << m_cancel;
    // Links neighbours two by two: entries A and B give A to B, B to "Paiement", "Paiement" to
    // "Annuler". redraw() does not call this, so entries in rebuilt rows need chaining again.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
}

void TradeCartPanel::redraw()
{
    // A row's own button may be what asked for the redraw: the rows go once it has returned.
    for (QWidget* widget : std::as_const(m_rowWidgets)) {
        m_linesLayout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    // Both lists point into the rows just discarded and must be empty before rebuildRows() appends
    // the new ones through finishRow().
    m_rowWidgets.clear();
    m_lineTotals.clear();
    rebuildRows();
    m_emptyHint->setVisible(lineCount() == 0);
    refreshTotals();
}

void TradeCartPanel::refreshTotals()
{
    // Bounded by both sizes, since the cart may change before the rows are redrawn: with four
    // lines and three labels, three totals are refreshed while the count below already says 4.
    for (int i = 0; i < m_lineTotals.size() && i < lineCount(); ++i)
        m_lineTotals[i]->setText(lineTotal(i).toString(Money::Format::Shortest));
    m_count->setText(u"Article total: "_s + QString::number(lineCount()));
    m_total->setText(totalText());
}

} // namespace tq
