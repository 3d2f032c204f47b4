/*
 * Builds a fixed-width modal panel that shows one expense or income as rows of label and value,
 * with nothing to edit. The two subclasses turn their model into a MoneyEntry and hand it, with
 * its side, to the shared constructor, which takes the wording that differs from moneyTexts and
 * copies the values into labels. A long note is cut to a few lines, measured with the font's
 * metrics, and its tooltip is built from the uncut text.
 */
#include "ui/money/money_details.h"

#include "ui/money/money_side.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kWidth = 600;
constexpr int kLabelWidth = 150;
constexpr int kNoteLines = 4;

// `text` cut after `lines` lines of `width`, ending in an ellipsis when cut.
QString firstLines(const QString& text, const QFont& font, int width, int lines)
{
    const QFontMetrics metrics(font);
    QStringList kept;
    int used = 0;
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size() && used < lines; ++i) {
        const QString& paragraph = paragraphs.at(i);
        // Estimates the lines from the unwrapped width: at a width of 372, a paragraph 800 wide
        // takes 800 / 372 + 1 = 3 lines, and an empty one still takes 1.
        const int needed = std::max(1, metrics.horizontalAdvance(paragraph) / width + 1);
        const bool last = i == paragraphs.size() - 1;
        // Cuts when the paragraph overflows the lines left, or fills them exactly while more text
        // follows. With 3 of 4 lines used, a one-line paragraph ends in an ellipsis unless it is
        // the last, which is kept whole.
        if (used + needed > lines || (used + needed == lines && !last)) {
            const int room = (lines - used) * width;
            // The ellipsis is added before eliding so that a paragraph that fits its room still
            // ends in one.
            kept.append(metrics.elidedText(paragraph + u"…"_s, Qt::ElideRight, room));
            return kept.join(u'\n');
        }
        kept.append(paragraph);
        used += needed;
    }
    return kept.join(u'\n');
}

} // namespace

MoneyDetails::MoneyDetails(MoneySide side, const MoneyEntry& entry, QWidget* parent)
    : QDialog(parent)
    , m_close(new QToolButton)
{
    setObjectName(u"moneyDetails"_s);
    setModal(true);
    setFixedWidth(kWidth);
    const MoneyTexts& texts = moneyTexts(side);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 24);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(texts.detailsTitle);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    m_close->setObjectName(u"closeDetails"_s);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark(), 20));
    connect(m_close, &QToolButton::clicked, this, &QDialog::accept);
    header->addWidget(title, 1);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(dividerLine());

    // The note must stay the last row: the loop below knows it by its position.
    const QList<QPair<QString, QString>> rows = {
        {u"Date"_s, entry.date},
        {u"Nom"_s, entry.party},
        {texts.detailsCategory, entry.category},
        {u"N° référence"_s, entry.referenceNo},
        {u"Type de paiement"_s, entry.paymentType},
        {u"Montant"_s, entry.amount},
        {u"Note"_s, entry.note},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    const QFont font = theme::font(theme::manrope(), 15);
    // 600 less the side margins (2 x 24), the label's 150 and 30 gives 372; the 30 covers the two
    // column gaps of 10 and leaves 10 for the colon.
    const int valueWidth = kWidth - 48 - kLabelWidth - 30;
    for (int row = 0; row < rows.size(); ++row) {
        auto* label = new QLabel(rows.at(row).first);
        label->setFont(font);
        label->setFixedWidth(kLabelWidth);
        auto* colon = new QLabel(u":"_s);
        colon->setFont(font);
        const bool note = row == rows.size() - 1;
        const QString value = rows.at(row).second;
        auto* shown = new QLabel(note ? firstLines(value, font, valueWidth, kNoteLines) : value);
        shown->setFont(font);
        shown->setWordWrap(true);
        // Under the default format, a stored value that looks like HTML would be rendered as
        // markup.
        shown->setTextFormat(Qt::PlainText);
        shown->setFixedWidth(valueWidth);
        if (note)
            shown->setToolTip(plaintext::toolTip(value));
        m_values.append(shown);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(colon, row, 1, Qt::AlignTop);
        grid->addWidget(shown, row, 2, Qt::AlignTop);
    }
    column->addLayout(grid);
}

MoneyDetails::~MoneyDetails() = default;

// The temporary MoneyEntry lives until the base constructor returns, which is enough since the
// labels keep their own copies of the strings.
ExpenseDetails::ExpenseDetails(const ExpenseModel& expense, QWidget* parent)
    : MoneyDetails(MoneySide::Expense, MoneyEntry::of(expense), parent)
{
}

ExpenseDetails::~ExpenseDetails() = default;

IncomeDetails::IncomeDetails(const IncomeModel& income, QWidget* parent)
    : MoneyDetails(MoneySide::Income, MoneyEntry::of(income), parent)
{
}

IncomeDetails::~IncomeDetails() = default;

} // namespace tq
