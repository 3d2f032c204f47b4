/*
 * Provides text widgets and measuring helpers that keep text whole in narrow places. The label and
 * the line edit share one fitting routine that picks a font for a width; the label and the cell
 * delegate share one wrapping routine, and use it both to measure and to paint so that the two
 * agree. The table helpers derive widths from the view's own delegate. The note for skipped
 * records sums the counts of the providers it follows and recounts whenever one changes.
 */
#include "ui/shell/text_widgets.h"

#include "document/page_painter.h"
#include "provider/provider.h"
#include "ui/shell/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kCellVInset = 4; // above and below a wrapped cell's text

} // namespace

namespace plaintext {

QLabel* set(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* label(const QString& text, QWidget* parent)
{
    return set(new QLabel(text, parent));
}

QString toolTip(const QString& text)
{
    // A tool tip is read as markup when it looks like it; escaped, it shows as typed.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

// An invalid value stays invalid, so a cell without data offers no tool tip.
QVariant cellToolTip(const QVariant& shown)
{
    return shown.isValid() ? QVariant(toolTip(shown.toString())) : QVariant();
}

} // namespace plaintext

FittedLabel::FittedLabel(const QString& text, int floorSize, QWidget* parent)
    : QLabel(text, parent)
    , m_floorSize(floorSize)
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// With the Ignored policy a layout disregards the width in sizeHint(), which would otherwise ask
// for the full text on one line.
void FittedLabel::yieldWidth()
{
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(policy);
}

void FittedLabel::setMaxLines(int lines)
{
    m_maxLines = lines;
    updateGeometry();
    update();
}

QFont FittedLabel::fontFor(int width) const
{
    // Fitting starts from font(), which is never overwritten with the result, so the text grows
    // back when the width does. The width is kept at 1 or more because a label not yet laid out,
    // or narrower than its margins, gives zero or less.
    return pagepaint::fittedFont(text(), font(), qMax(1, width), m_floorSize);
}

QStringList FittedLabel::linesFor(int width) const
{
    return pagepaint::wrappedLines(text(), fontFor(width), qMax(1, width), m_maxLines);
}

QFont FittedLabel::shownFont() const
{
    return fontFor(contentsRect().width());
}

QStringList FittedLabel::shownLines() const
{
    return linesFor(contentsRect().width());
}

// Uses the same inner width, font and lines as painting does. The total is rounded up once, after
// multiplying: 3 lines of 17.5 make 52.5, so 53 plus the margins. Rounding down would cut the last
// line.
int FittedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const qsizetype lines = linesFor(inner).size();
    const qreal line = QFontMetricsF(fontFor(inner)).lineSpacing();
    return int(std::ceil(qreal(lines) * line)) + margins.top() + margins.bottom();
}

// The size for one line in the unreduced font, so a layout with room to spare shows the text at
// full size.
QSize FittedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + margins.left() +
                     margins.right(),
                 int(std::ceil(metrics.lineSpacing())) + margins.top() + margins.bottom());
}

QSize FittedLabel::minimumSizeHint() const
{
    // Any width will do: the text shrinks and wraps to it.
    return QSize(0, width() > 0 ? heightForWidth(width()) : sizeHint().height());
}

void FittedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The lines a width needs are asked for as a minimum height, which every layout keeps
    // (not all of them ask for the height a width needs).
    const int needed = heightForWidth(width());
    // Setting the minimum may resize the label and bring control back here. The height needed
    // depends on the width and not on the present height, so the nested call finds the two equal
    // and stops.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

// Replaces QLabel's own painting, which would use the unreduced font. The block of lines is placed
// by the vertical alignment: two lines of 20 centred in an area 60 high start (60 - 40) / 2 = 10
// below its top.
void FittedLabel::paintEvent(QPaintEvent*)
{
    const QRect area = contentsRect();
    const QFont shown = fontFor(area.width());
    const QStringList lines = linesFor(area.width());
    const qreal line = QFontMetricsF(shown).lineSpacing();
    const qreal used = qreal(lines.size()) * line;
    qreal y = area.top();
    if ((alignment() & Qt::AlignVCenter) != 0)
        y += (area.height() - used) / 2;
    else if ((alignment() & Qt::AlignBottom) != 0)
        y += area.height() - used;
    QPainter painter(this);
    painter.setFont(shown);
    painter.setPen(palette().color(foregroundRole()));
    const int flags =
        int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    // The lines are already broken, so each is drawn as a single line. y stays fractional to keep
    // rounding from adding up over many lines.
    for (const QString& text : lines) {
        painter.drawText(QRectF(area.left(), y, area.width(), line), flags, text);
        y += line;
    }
}

FittedLineEdit::FittedLineEdit(int floorSize, QWidget* parent)
    : QLineEdit(parent)
    , m_floorSize(floorSize)
    , m_base(font())
{
    connect(this, &QLineEdit::textChanged, this, &FittedLineEdit::refit);
}

int FittedLineEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // The entry keeps two pixels on each side of its text and one for the cursor.
    return contents.width() - margins.left() - margins.right() - 5;
}

bool FittedLineEdit::showsWhole() const
{
    // Can be false even after fitting, when the text is too wide at the floor size.
    return QFontMetricsF(font()).horizontalAdvance(text()) <= textRoom();
}

void FittedLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    refit();
}

void FittedLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // setFont() in refit() raises this same event. Without the flag the reduced font would become
    // the base: a text shrunk from 16 to 12 pixels would stay at 12 after being shortened.
    if (event->type() == QEvent::FontChange && !m_fitting) {
        m_base = font();
        refit();
    }
}

void FittedLineEdit::refit()
{
    QFont base = m_base;
    // A font set in points reports a pixel size of -1. The size actually in use is taken instead,
    // since fitting counts down in pixels.
    if (base.pixelSize() <= 0)
        base.setPixelSize(QFontInfo(base).pixelSize());
    const QFont fitted = pagepaint::fittedFont(text(), base, qMax(1, textRoom()), m_floorSize);
    // Leaving early when nothing changes avoids a needless font change and the layout work that
    // follows it.
    if (fitted == font())
        return;
    m_fitting = true;
    setFont(fitted);
    m_fitting = false;
}

WrappedCellDelegate::WrappedCellDelegate(int inset, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_inset(inset)
{
}

void WrappedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    const QString text = shown.text;
    // With the text removed, the style draws the background, the selection and any icon but no
    // text of its own, which it would shorten with an ellipsis.
    shown.text.clear();
    const QWidget* widget = shown.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);
    if (text.isEmpty())
        return;
    // This width must match the one in linesHeight(), or rows would be sized for a different
    // number of lines. A cell 120 wide with an inset of 8 wraps at 104 in both.
    const QRect area = option.rect.adjusted(m_inset, kCellVInset, -m_inset, -kCellVInset);
    const QStringList lines = pagepaint::wrappedLines(text, shown.font, std::max(1, area.width()));
    const int line = QFontMetrics(shown.font).lineSpacing();
    const Qt::Alignment across = shown.displayAlignment & Qt::AlignHorizontal_Mask;
    // The view uses one painter for many cells, so the clip, font and pen set here must be undone.
    painter->save();
    // In a row still too low for its lines, the centred block starts above the cell; the clip
    // keeps it off the neighbouring rows.
    painter->setClipRect(option.rect);
    painter->setFont(shown.font);
    painter->setPen(shown.palette.color(QPalette::Text));
    int top = area.top() + (area.height() - int(lines.size()) * line) / 2;
    for (const QString& shownLine : lines) {
        painter->drawText(QRect(area.left(), top, area.width(), line),
                          int(across | Qt::AlignVCenter), shownLine);
        top += line;
    }
    painter->restore();
}

// Counts the lines alone. The caller adds the vertical insets: 3 lines of 16 give 48, and the row
// needs 48 + 2 * 4 = 56.
int WrappedCellDelegate::linesHeight(const QString& text, const QFont& font, int width, int inset)
{
    const qsizetype lines =
        pagepaint::wrappedLines(text, font, std::max(1, width - 2 * inset)).size();
    return int(lines) * QFontMetrics(font).lineSpacing();
}

bool columnsSpread(const QTableView& table)
{
    const QHeaderView* header = table.horizontalHeader();
    if (header->isHidden())
        return true;
    const int room = table.viewport()->width();
    // Tested before length(): spreading columns over a header that still has its old width would
    // give the wrong widths.
    if (header->viewport()->width() != room)
        return false;
    // Stretched columns fill the room at least once spread (length() spreads them now when the
    // header has them to spread).
    return header->stretchSectionCount() == 0 || header->length() >= room;
}

// The option carries no rectangle, only the view and its font; the delegate completes it from the
// index.
QSize cellSizeHint(const QAbstractItemView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.widget = &view;
    option.font = view.font();
    return view.itemDelegateForIndex(index)->sizeHint(option, index);
}

// The padding is what the delegate asks for beyond the text of `last`, so it must be measured in
// that cell's own font. With a hint of 30 and a text of 14 the padding is 16; a count of 120 with
// digits 8 wide then gives 3 * 8 + 16 + 1 = 41. A count of zero or less is sized for one digit.
int positionColumnWidth(const QAbstractItemView& view, const QModelIndex& last, int count)
{
    const QString shown = last.data(Qt::DisplayRole).toString();
    QFont font = view.font();
    if (const QVariant own = last.data(Qt::FontRole); own.isValid())
        font = own.value<QFont>();
    const QFontMetrics metrics(font);
    int digit = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        digit = qMax(digit, metrics.horizontalAdvance(c));
    const int padding = cellSizeHint(view, last).width() - metrics.horizontalAdvance(shown);
    // One pixel for the rounding of the text's advance.
    return digit * int(QString::number(qMax(1, count)).size()) + padding + 1;
}

// The view must have a model. Every top-level row is measured, so the cost grows with the table;
// an empty model gives 1.
int widestCellWidth(const QAbstractItemView& view, int column)
{
    const QAbstractItemModel* model = view.model();
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        widest = qMax(widest, cellSizeHint(view, model->index(row, column)).width());
    // One pixel for the rounding of the text's advance.
    return widest + 1;
}

SkippedRecordsNote::SkippedRecordsNote(Words words, QWidget* parent)
    : QLabel(parent)
    , m_words(words ? std::move(words) : Words(&SkippedRecordsNote::recordWords))
{
    setObjectName(u"skippedRecords"_s);
    setTextFormat(Qt::PlainText);
    setFont(theme::font(theme::manrope(), 13));
    setStyleSheet(u"QLabel { color: %1; background: transparent; }"_s.arg(theme::danger().name()));
    setVisible(false);
}

QString SkippedRecordsNote::recordWords(int count)
{
    if (count == 1)
        return u"1 enregistrement illisible non affiché"_s;
    return u"%1 enregistrements illisibles non affichés"_s.arg(count);
}

void SkippedRecordsNote::setCount(int count)
{
    // A negative count is treated as zero, which empties the text and hides the note.
    m_count = qMax(0, count);
    setText(m_count > 0 ? m_words(m_count) : QString());
    // Shown without a parent, a label would open a window of its own.
    if (parentWidget() != nullptr)
        setVisible(m_count > 0);
}

// A null or repeated provider is skipped, so none is connected or counted twice. Calls add to the
// list and do not replace it. The pointers are not owned and are read at each recount, so the
// providers must outlive the note's use of them.
void SkippedRecordsNote::follow(const QList<const ProviderBase*>& providers)
{
    for (const ProviderBase* provider : providers) {
        if (provider == nullptr || m_providers.contains(provider))
            continue;
        m_providers.append(provider);
        connect(provider, &ProviderBase::changed, this, &SkippedRecordsNote::recount);
    }
    recount();
}

void SkippedRecordsNote::recount()
{
    int count = 0;
    for (const ProviderBase* provider : std::as_const(m_providers))
        count += provider->skippedRecords();
    setCount(count);
}

bool SkippedRecordsNote::event(QEvent* event)
{
    // A count set before the note had a parent left it hidden. Once it gets one, the stored count
    // decides: with 3 it appears, with 0 it stays hidden.
    if (event->type() == QEvent::ParentChange && parentWidget() != nullptr)
        setVisible(m_count > 0);
    return QLabel::event(event);
}

// The box takes over both widgets but has no parent itself, so the caller must place it. While the
// note is hidden the layout gives it no height.
QWidget* titleWithNote(QWidget* title, SkippedRecordsNote* note)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(title);
    column->addWidget(note);
    return box;
}

} // namespace tq
