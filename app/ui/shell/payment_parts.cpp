/*
 * Builds the shared pieces of the payment forms and a stack that switches between loading, failure
 * and content. The builder functions return widgets and layouts without a parent, which belong to
 * the caller until they are put into a parent or its layout. The panels arrange fields and buttons
 * made beforehand, and connecting signals is left to the caller. ProfilePages::follow() only reads
 * the provider's present state, so it has to be called again after each change.
 */
#include "ui/shell/payment_parts.h"

#include "ui/shell/shared_widgets.h"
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

namespace tq::paymentparts {

// Hands the button back through `close`, replacing the pointer's former value, so that the caller
// can connect it.
QHBoxLayout* titleRow(const QString& title, QToolButton*& close)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(title);
    label->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    close = new QToolButton;
    close->setObjectName(u"closeButton"_s);
    close->setAutoRaise(true);
    close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark()));
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(close);
    return row;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(theme::font(theme::manrope(), 15));
    label->setFixedWidth(200);
    label->setWordWrap(true); // "Montant de la monnaie rendue" takes two lines
    return label;
}

QLineEdit* amountField(const QString& hint, bool readOnly, int width)
{
    auto* line = new QLineEdit;
    line->setPlaceholderText(hint);
    line->setReadOnly(readOnly);
    // A positive width is fixed; 0 or less lets the field grow with its column from 260 pixels up.
    if (width > 0)
        line->setFixedWidth(width);
    else
        line->setMinimumWidth(260);
    line->setFixedHeight(40);
    return line;
}

QPushButton* actionButton(const QString& label, const QColor& colour)
{
    auto* button = new QPushButton(label);
    button->setFixedSize(130, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    // %1 is the button's own colour and %2 the grey for the disabled state; a style sheet replaces
    // the native look, so both states are spelled out.
    button->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; "
                          u"border-radius: 8px; } QPushButton:disabled { background: %2; }"_s.arg(
                              colour.name(), theme::grey().name()));
    return button;
}

QStringList paymentMethods()
{
    return {u"Espèce (Cash)"_s, u"Virement bancaire"_s, u"Carte de crédit ou de débit"_s,
            u"Paiment Mobile"_s, u"Chèque"_s};
}

QFrame* entryPanel(const QList<QPair<QString, QWidget*>>& rows, QPushButton* cancel,
                   QPushButton* submit)
{
    auto* entries = new QFrame;
    entries->setObjectName(u"paymentEntries"_s);
    // The object name limits the border to this frame. QLabel is a QFrame too, so a plain QFrame
    // rule would also put a border round each caption.
    entries->setStyleSheet(
        u"QFrame#paymentEntries { border: 1px solid %1; border-radius: 8px; }"_s.arg(
            theme::border().name()));
    auto* grid = new QGridLayout(entries);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    int row = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(caption(label), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(40);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(submit);
    buttons->addStretch(1);
    // After the loop `row` is the first free row: with three fields in rows 0 to 2 the buttons go
    // in row 3, across both columns.
    grid->addLayout(buttons, row, 0, 1, 2);
    return entries;
}

// The last row is taken as the total and set in bold, so the order of `rows` matters. Each value
// label is stored in `values` under its row's name for later updates; if a name occurs twice, the
// hash keeps the later label.
QFrame* summaryPanel(const QList<QPair<QString, QString>>& rows, QHash<QString, QLabel*>& values)
{
    auto* summary = new QFrame;
    summary->setObjectName(u"paymentSummary"_s);
    summary->setStyleSheet(u"QFrame#paymentSummary { background: %1; border-radius: 8px; }"_s.arg(
        theme::page().name()));
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setVerticalSpacing(12);
    for (int row = 0; row < rows.size(); ++row) {
        const bool total = row == rows.size() - 1;
        auto* name = new QLabel(rows[row].first);
        auto* value = new QLabel(rows[row].second);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QLabel* label : {name, value})
            label->setFont(theme::font(theme::manrope(), 15, total ? QFont::Bold : QFont::Normal));
        grid->addWidget(name, row, 0);
        grid->addWidget(value, row, 1);
        values.insert(rows[row].first, value);
    }
    // The empty row below the last one takes the spare height, which keeps the figures together at
    // the top.
    grid->setRowStretch(int(rows.size()), 1);
    return summary;
}

// Gives `page` its layout, so the page must not have one yet. The returned column belongs to the
// scrolled body; below `minimumWidth` the body scrolls sideways instead of shrinking.
QVBoxLayout* scrollingColumn(QWidget* page, int minimumWidth)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setMinimumWidth(minimumWidth);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 24);
    return column;
}

ProfilePages::ProfilePages(QWidget* content, QWidget* parent)
    : QStackedWidget(parent)
    , m_failure(failureView(QString()))
{
    // The order sets the indexes follow() uses: 0 for loading, 1 for failure, 2 for content.
    addWidget(loadingView());
    addWidget(m_failure);
    addWidget(content);
}

void ProfilePages::follow(const Provider<PersonalInformationModel>& profile)
{
    // Data is checked before the error, so a profile already in hand stays on screen even if the
    // provider reports a failure. With neither data nor an error, the loading page shows.
    if (profile.data() != nullptr) {
        setCurrentIndex(2);
    } else if (profile.state() == ProviderBase::State::Error) {
        m_failure->setText(profile.error().message);
        setCurrentIndex(1);
    } else {
        setCurrentIndex(0);
    }
}

} // namespace tq::paymentparts
