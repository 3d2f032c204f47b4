#include "ui/report/report_table.h"

#include "ui/report/report_figures.h"

#include "ui/shell/column_fit.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kRowPadding = 14;
constexpr int kCellPadding = 6;             // at each side of a cell's or a heading's text
constexpr int kCellVPadding = 4;            // above and below a cell's text
constexpr int kCellRoom = 2 * kCellPadding; // the room a cell's text leaves in its column
constexpr int kSharedLeast = 90;    // the least width of a column that shares the rest (a name)
constexpr int kPositionLeast = 36;  // the least width of the position column
constexpr int kHeadingPadding = 16; // above and below the headings' lines
constexpr qsizetype kBoundedLength = 12; // see ReportTableView::standsOnOneLine()
constexpr int kLeastRows = 3;            // the rows a scrolling table shows at least,
constexpr int kLeastHeight = 240;        // and the height they take at least
// Up to so many rows, a table measures all of them at once; a longer one the rows in sight.
constexpr int kMeasuredWhole = 2000;

void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Draws a cell's icon where its text would stand: at the right in a numeric column, else in
// the middle; and its text in as many lines as it takes.
class ReportCellDelegate final : public WrappedCellDelegate {
public:
    explicit ReportCellDelegate(QObject* parent)
        : WrappedCellDelegate(kCellPadding, parent)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        WrappedCellDelegate::initStyleOption(option, index);
        const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        option->decorationAlignment =
            (alignment & Qt::AlignRight) ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter;
    }
};

// `text` broken at its blanks into lines of `room` at most in `metrics` (a word longer than
// that stands alone on its line).
QString wrappedHeading(const QString& text, const QFontMetrics& metrics, int room)
{
    QStringList lines;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + u' ' + word) <= room)
            lines.last() += u' ' + word;
        else
            lines.append(word);
    }
    return lines.join(u'\n');
}

// The heading row: a heading too wide for its column stands on lines broken at its blanks,
// and the row is as tall as the most lines of any.
class ReportHeader final : public QHeaderView {
public:
    explicit ReportHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        setTextElideMode(Qt::ElideNone);
    }

    // Sets the headings as they are drawn: column → its lines; the others on one line.
    void setWrapped(QHash<int, QString> wrapped)
    {
        if (wrapped == m_wrapped)
            return;
        m_wrapped = std::move(wrapped);
        updateGeometry();
        viewport()->update();
    }
    bool isWrapped(int column) const { return m_wrapped.contains(column); }

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        int lines = 1;
        for (const QString& heading : m_wrapped)
            lines = std::max<int>(lines, int(heading.count(u'\n')) + 1);
        size.setHeight(
            std::max(size.height(), lines * QFontMetrics(font()).lineSpacing() + kHeadingPadding));
        return size;
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (const auto it = m_wrapped.constFind(logicalIndex); it != m_wrapped.cend())
            option->text = *it;
    }

private:
    QHash<int, QString> m_wrapped;
};

} // namespace

ReportTableModel::ReportTableModel(QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

ReportTableModel::~ReportTableModel() = default;

void ReportTableModel::setRows(int count, Cell cell)
{
    beginResetModel();
    m_count = count;
    m_cell = std::move(cell);
    endResetModel();
}

void ReportTableModel::insertRowsAt(int first, int count)
{
    if (count <= 0)
        return;
    beginInsertRows({}, first, first + count - 1);
    m_count += count;
    endInsertRows();
}

void ReportTableModel::removeRowsAt(int first, int count)
{
    if (count <= 0)
        return;
    beginRemoveRows({}, first, first + count - 1);
    m_count -= count;
    endRemoveRows();
}

void ReportTableModel::changeRows(int first, int last)
{
    if (first <= last)
        Q_EMIT dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
}

void ReportTableModel::changePositions(int first, int last)
{
    if (first <= last)
        Q_EMIT dataChanged(index(first, 0), index(last, 0));
}

QString ReportTableModel::text(int row, int column) const
{
    return data(index(row, column), Qt::DisplayRole).toString();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_count || index.column() >= m_columns.size() || !m_cell)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((m_columns.at(index.column()).numeric ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter));
    if (role == Qt::ToolTipRole)
        return plaintext::cellToolTip(m_cell(index.row(), index.column(), Qt::DisplayRole));
    return m_cell(index.row(), index.column(), role);
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).header;
    if (role == Qt::DecorationRole && !m_columns.at(section).icon.isNull())
        return m_columns.at(section).icon;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (m_columns.at(section).numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

ReportTableView::ReportTableView(ReportTableModel* model, int lines, QWidget* parent)
    : QTableView(parent)
{
    setHorizontalHeader(new ReportHeader(this));
    model->setParent(this);
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table scrolls itself: a widget is at most 16,777,215 pixels tall, so a page holding
    // a long table whole could never reach its last rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setFont(theme::font(theme::manrope(), 13));
    setStyleSheet(u"QTableView { border: none; } QTableView::item { border-bottom: 1px solid %1; "
                  "padding: 4px 6px; } QHeaderView::section { padding: 8px 6px; } "
                  // narrow enough to stand in the box's right margin
                  "QScrollBar:vertical { width: 10px; margin: 2px 0px 2px 0px; }"_s.arg(
                      theme::border().name()));
    QHeaderView* header = horizontalHeader();
    header->setFont(theme::font(theme::manrope(), 13, QFont::Bold));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(kPositionLeast);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * lines + kRowPadding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setItemDelegate(new ReportCellDelegate(this));
    // Given its rows once the headers are set: a header works each setting out over every
    // row it has (200,000 of them over years of sales).
    setModel(model);
    connect(this, &QTableView::clicked, this, &ReportTableView::onClicked);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_grown.clear();
        m_grownFor.clear();
        m_measured.clear();
        m_heights.clear();
        m_one.clear();
        fitRows();
        growRows();
    });
    connect(
        model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { shiftRows(first, last - first + 1); });
    connect(
        model, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { shiftRows(first, -(last - first + 1)); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // A fixed column never wraps: the heights stand.
                bool fixedOnly = true;
                for (int column = first.column(); column <= last.column(); ++column)
                    fixedOnly = fixedOnly && m_fixed.contains(column);
                if (fixedOnly)
                    return;
                // The rows after one inserted change their positions to the last of a long
                // table: only the few rows measured are looked at.
                if (qsizetype(last.row() - first.row()) > m_measured.size()) {
                    m_measured.removeIf([&first, &last](int row) {
                        return row >= first.row() && row <= last.row();
                    });
                } else {
                    for (int row = first.row(); row <= last.row(); ++row)
                        m_measured.remove(row);
                }
                growShownRows();
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ReportTableView::growShownRows);
    // The columns that share the width are spread by the header a turn after the table's own
    // resize: their headings are wrapped and their rows measured again once they have it.
    connect(header, &QHeaderView::sectionResized, this, &ReportTableView::followSectionsSoon);
    fitRows();
}

ReportTableView::~ReportTableView() = default;

void ReportTableView::setRowMenu(std::function<QMenu*(int row)> menu)
{
    m_menu = std::move(menu);
}

void ReportTableView::fitRows()
{
    // As tall as its rows where the page has room, else it fills what the page leaves it and
    // scrolls; never shorter than a few rows, the page scrolling to show the cards above.
    const int rows = model() ? model()->rowCount() : 0;
    const qint64 base = verticalHeader()->defaultSectionSize();
    const qint64 heading = horizontalHeader()->sizeHint().height();
    qint64 height = heading + qint64(rows) * base + 2;
    for (auto it = m_grown.cbegin(); it != m_grown.cend(); ++it)
        height += it.value() - base;
    const qint64 least =
        std::min(height, heading + std::max<qint64>(kLeastRows * base, kLeastHeight));
    const bool scrolled = mayScroll();
    setMinimumHeight(int(least));
    setMaximumHeight(int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
    if (scrolled != mayScroll()) {
        keepRoom();
        Q_EMIT scrollingChanged();
    }
}

bool ReportTableView::mayScroll() const
{
    return maximumHeight() > minimumHeight();
}

int ReportTableView::scrollBarWidth() const
{
    verticalScrollBar()->ensurePolished();
    return verticalScrollBar()->sizeHint().width();
}

void ReportTableView::fixColumn(int column, int width)
{
    holdColumn(column, {width, width});
}

void ReportTableView::holdColumn(int column, Fixed width)
{
    horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    setColumnWidth(column, width.wide);
    m_fixed.insert(column, width);
    keepRoom();
}

void ReportTableView::fitColumn(int column, const QString& widest, bool bold)
{
    m_fitted = true;
    holdColumn(column, fittedWidth(column, widest, bold, kCellRoom));
}

void ReportTableView::fitColumnWithin(int column, const QString& widest, bool bold)
{
    const Fixed width = fittedWidth(column, widest, bold, kCellRoom);
    holdColumn(column, {width.wide, width.wide});
}

QString ReportTableView::longestCell(int column) const
{
    QString longest;
    const int rows = model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString text = model()->index(row, column).data().toString();
        if (text.size() > longest.size())
            longest = text;
    }
    return longest;
}

QString ReportTableView::withWidestDigits(QString text, bool bold) const
{
    // Figures of one length take one width whatever their digits.
    const QChar digit = widestDigit(bold);
    for (QChar& c : text) {
        if (c.isDigit())
            c = digit;
    }
    return text;
}

QChar ReportTableView::widestDigit(bool bold) const
{
    QFont cellFont = font();
    cellFont.setBold(bold);
    const QFontMetricsF metrics(cellFont);
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    return widest;
}

void ReportTableView::fitColumnToCells(int column, bool bold)
{
    fitColumnToLongest(column, longestCell(column), bold);
}

void ReportTableView::fitColumnToLongest(int column, const QString& longest, bool bold)
{
    m_toCells.insert(column, bold);
    fitColumn(column, withWidestDigits(longest, bold), bold);
}

void ReportTableView::shareColumnToCells(int column)
{
    shareColumnToLongest(column, longestCell(column));
}

void ReportTableView::shareColumnToLongest(int column, const QString& longest)
{
    m_toCells.insert(column, false);
    const QString heading = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int cells = QFontMetrics(font()).horizontalAdvance(withWidestDigits(longest, false));
    const int head = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(heading);
    m_sharedLeast.insert(column, std::min(kSharedLeast, std::max(cells, head) + kCellRoom));
    keepRoom();
}

void ReportTableView::fitColumnsToRow(int row)
{
    bool wider = false;
    for (auto it = m_toCells.cbegin(); it != m_toCells.cend(); ++it) {
        const int column = it.key();
        const QString text =
            withWidestDigits(model()->index(row, column).data().toString(), it.value());
        if (const auto least = m_sharedLeast.find(column); least != m_sharedLeast.end()) {
            const int wanted =
                std::min(kSharedLeast, QFontMetrics(font()).horizontalAdvance(text) + kCellRoom);
            wider = wider || wanted > *least;
            *least = std::max(*least, wanted);
        } else if (const auto fixed = m_fixed.find(column); fixed != m_fixed.end()) {
            const Fixed wanted = fittedWidth(column, text, it.value(), kCellRoom);
            if (wanted.wide > fixed->wide || wanted.narrow > fixed->narrow) {
                const Fixed width{std::max(wanted.wide, fixed->wide),
                                  std::max(wanted.narrow, fixed->narrow)};
                *fixed = width;
                setColumnWidth(column, width.wide);
                wider = true;
            }
        }
    }
    if (wider)
        keepRoom();
}

void ReportTableView::fitPositionColumn()
{
    m_fitted = true;
    m_positionDigits = int(QString::number(model()->rowCount()).size());
    const QString widest = QString(m_positionDigits, widestDigit(false));
    const Fixed width = fittedWidth(0, widest, false, kCellRoom);
    const int position = std::max(kPositionLeast, width.wide);
    holdColumn(0, {position, position});
}

ReportTableView::Fixed ReportTableView::fittedWidth(int column, const QString& widest, bool bold,
                                                    int room) const
{
    QFont cellFont = font();
    cellFont.setBold(bold);
    const QString heading = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFontMetrics headingMetrics(horizontalHeader()->font());
    const int cell = QFontMetrics(cellFont).horizontalAdvance(widest);
    int word = 0;
    for (const QString& part : heading.split(u' ', Qt::SkipEmptyParts))
        word = std::max(word, headingMetrics.horizontalAdvance(part));
    return {std::max(cell, headingMetrics.horizontalAdvance(heading)) + room,
            std::max(cell, word) + room};
}

int ReportTableView::sharedLeast(int column) const
{
    if (const auto least = m_sharedLeast.constFind(column); least != m_sharedLeast.cend())
        return *least;
    // A shared column is never narrower than its heading: its cells wrap instead.
    const QString text = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return std::max(kSharedLeast,
                    QFontMetrics(horizontalHeader()->font()).horizontalAdvance(text) + kCellRoom);
}

void ReportTableView::keepRoom()
{
    if (!m_fitted)
        return;
    // The columns that share the rest each keep their heading whole; the fixed ones their
    // cells, their headings wrapping where there is no room for them on one line.
    int least = 2 * frameWidth();
    // A table that may scroll keeps room for its scroll bar.
    if (mayScroll())
        least += scrollBarWidth();
    for (int column = 0; column < model()->columnCount(); ++column)
        least += m_fixed.contains(column) ? m_fixed.value(column).narrow : sharedLeast(column);
    setMinimumWidth(least);
    shareRoom();
}

void ReportTableView::shareRoom()
{
    if (m_fitted) {
        QList<int> wanted;
        QList<bool> shared;
        QList<int> least;
        int room = viewport()->width();
        int fixedWidths = 0;
        for (int column = 0; column < model()->columnCount(); ++column) {
            const bool fixed = m_fixed.contains(column);
            wanted.append(fixed ? m_fixed.value(column).wide
                                : std::min(kSharedLeast, sharedLeast(column)));
            shared.append(!fixed);
            least.append(fixed ? m_fixed.value(column).wide : sharedLeast(column));
            if (fixed)
                fixedWidths += m_fixed.value(column).wide;
            else
                room -= least.last();
            horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        }
        // Short of room, the fixed columns whose headings are wider than their cells give up
        // the difference, the widest heading first, until the shared columns have their least.
        QList<int> narrowing;
        for (auto it = m_fixed.cbegin(); it != m_fixed.cend(); ++it) {
            if (it.value().narrow < it.value().wide)
                narrowing.append(it.key());
        }
        std::sort(narrowing.begin(), narrowing.end(), [this](int a, int b) {
            return m_fixed.value(a).wide - m_fixed.value(a).narrow >
                   m_fixed.value(b).wide - m_fixed.value(b).narrow;
        });
        for (int column : std::as_const(narrowing)) {
            if (fixedWidths <= room)
                break;
            const int given = std::min(fixedWidths - room,
                                       m_fixed.value(column).wide - m_fixed.value(column).narrow);
            wanted[column] -= given;
            least[column] -= given;
            fixedWidths -= given;
        }
        const QList<int> widths = spreadColumns(wanted, shared, least, viewport()->width());
        for (int column = 0; column < widths.size(); ++column)
            setColumnWidth(column, widths.at(column));
    }
    wrapHeadings();
    growRows();
}

void ReportTableView::wrapHeadings()
{
    auto* header = static_cast<ReportHeader*>(horizontalHeader());
    const QFontMetrics metrics(header->font());
    QHash<int, QString> wrapped;
    for (int column = 0; column < model()->columnCount(); ++column) {
        const QString heading =
            model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int room = columnWidth(column) - 2 * kCellPadding;
        if (metrics.horizontalAdvance(heading) > room)
            wrapped.insert(column, wrappedHeading(heading, metrics, room));
    }
    const int before = header->sizeHint().height();
    header->setWrapped(std::move(wrapped));
    if (header->sizeHint().height() != before) {
        updateGeometries();
        fitRows();
    }
}

void ReportTableView::followSectionsSoon()
{
    if (std::exchange(m_sectionsMoved, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_sectionsMoved = false;
            wrapHeadings();
            growRows(false);
        },
        Qt::QueuedConnection);
}

void ReportTableView::growRows(bool waitForHeader)
{
    // A hidden table waits: its columns are laid out again once it shows.
    if (model() == nullptr || !isVisible()) {
        m_grownFor.clear();
        return;
    }
    // Measured at the widths of before the header spreads the columns, every row of the shared
    // columns would wrap, at a cost, for nothing. They are measured once it has.
    if (waitForHeader && !columnsSpread(*this)) {
        m_grownFor.clear();
        followSectionsSoon();
        return;
    }
    QList<int> widths;
    for (int column = 0; column < model()->columnCount(); ++column)
        widths.append(columnWidth(column));
    if (widths == m_grownFor)
        return;
    m_grownFor = widths;
    // New widths: every row is measured again, as it comes into sight, and the heights of
    // texts at the old widths are not asked for again.
    m_measured.clear();
    m_heights.clear();
    QHash<int, int> kept;
    std::swap(kept, m_grown);
    const int base = verticalHeader()->defaultSectionSize();
    const int rows = model()->rowCount();
    if (rows <= kMeasuredWhole) {
        measureRows(0, rows - 1);
    } else {
        growShownRows();
    }
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!m_grown.contains(it.key()) && it.key() < rows)
            verticalHeader()->resizeSection(it.key(), base);
    }
    fitRows();
}

void ReportTableView::growShownRows()
{
    if (model() == nullptr || !isVisible() || m_grownFor.isEmpty())
        return;
    const int rows = model()->rowCount();
    if (rows == 0)
        return;
    // The rows in sight and a screenful on each side, so that a scroll step finds its rows
    // measured; the others keep the usual height until they come near.
    const int first = rowAt(0) < 0 ? 0 : rowAt(0);
    const int shown = std::max(1, viewport()->height() / verticalHeader()->defaultSectionSize());
    const int from = std::max(0, first - shown);
    const int to = std::min(rows - 1, first + 2 * shown + 1);
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum() && bar->maximum() > 0;
    // And both ends, where Home and End land.
    const bool ends = measureRows(0, std::min(rows - 1, 2 * shown)) |
                      measureRows(std::max(0, rows - 1 - 2 * shown), rows - 1);
    if (measureRows(from, to) || ends) {
        fitRows();
        // The last row stays in sight when the rows above it grow.
        if (atEnd) {
            updateGeometries();
            bar->setValue(bar->maximum());
        }
    }
}

bool ReportTableView::measureRows(int from, int to)
{
    // The shared columns wrap their cells: a row is as tall as the most lines of any.
    QList<int> wrapping;
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (!m_fixed.contains(column))
            wrapping.append(column);
    }
    const int base = verticalHeader()->defaultSectionSize();
    bool changed = false;
    for (int row = from; row <= to; ++row) {
        if (m_measured.contains(row))
            continue;
        m_measured.insert(row);
        int height = base;
        for (int column : std::as_const(wrapping)) {
            const QModelIndex index = model()->index(row, column);
            const QString text = index.data().toString();
            if (text.isEmpty())
                continue;
            const QVariant set = index.data(Qt::FontRole);
            const QFont shown = set.isValid() ? set.value<QFont>() : font();
            const int room = std::max(1, m_grownFor.at(column) - 2 * kCellPadding);
            if (standsOnOneLine(text, shown, room))
                continue; // one line, which every row holds
            auto lines = m_heights.constFind({text, room});
            if (lines == m_heights.cend()) {
                lines = m_heights.insert({text, room},
                                         WrappedCellDelegate::linesHeight(text, shown, room, 0) +
                                             kRowPadding);
            }
            height = std::max(height, *lines);
        }
        if (height == m_grown.value(row, base) && rowHeight(row) == height)
            continue;
        if (height > base)
            m_grown.insert(row, height);
        else
            m_grown.remove(row);
        verticalHeader()->resizeSection(row, height);
        changed = true;
    }
    return changed;
}

void ReportTableView::shiftRows(int from, int by)
{
    if (m_positionDigits != 0 &&
        m_positionDigits != int(QString::number(model()->rowCount()).size()))
        fitPositionColumn();
    // Qt moves the rows' heights with them; the heights known here follow.
    const auto shifted = [from, by](auto& byRow) {
        std::remove_reference_t<decltype(byRow)> moved;
        for (auto it = byRow.cbegin(); it != byRow.cend(); ++it) {
            const int row = it.key();
            if (row < from)
                moved.insert(row, it.value());
            else if (by > 0 || row >= from - by)
                moved.insert(row + by, it.value());
        }
        byRow = std::move(moved);
    };
    shifted(m_grown);
    QHash<int, bool> measured;
    for (int row : std::as_const(m_measured))
        measured.insert(row, true);
    shifted(measured);
    m_measured = QSet<int>(measured.keyBegin(), measured.keyEnd());
    fitRows();
    growShownRows();
}

bool ReportTableView::standsOnOneLine(const QString& text, const QFont& font, int room)
{
    const bool bold = font.bold();
    // A short text (an invoice number of thousands of rows) is bounded by its characters'
    // widths added up, with a pixel for their rounding each, before it is measured.
    QHash<char16_t, qreal>& advances = bold ? m_boldAdvances : m_advances;
    if (text.size() <= kBoundedLength) {
        const QFontMetricsF metrics(font);
        qreal bound = 0;
        for (const QChar c : text) {
            auto advance = advances.constFind(c.unicode());
            if (advance == advances.cend())
                advance = advances.insert(c.unicode(), metrics.horizontalAdvance(c) + 1);
            bound += *advance;
        }
        if (bound <= room)
            return true;
    }
    const QPair<QString, bool> key{text, bold};
    auto one = m_one.constFind(key);
    if (one == m_one.cend())
        one = m_one.insert(key, QFontMetrics(font).horizontalAdvance(text));
    return *one <= room;
}

void ReportTableView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    growRows();
}

void ReportTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    shareRoom();
}

void ReportTableView::onClicked(const QModelIndex& index)
{
    if (!m_menu || !index.isValid() || index.column() != model()->columnCount() - 1)
        return;
    QMenu* menu = m_menu(index.row());
    if (menu == nullptr)
        return;
    popUpUnder(menu, *this, index);
}

ReportCards::ReportCards(const QList<QPair<QString, QString>>& cards, QWidget* parent)
    : QFrame(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(u"reportCards"_s);
    setProperty("card", true);
    m_grid->setContentsMargins(16, 16, 16, 16);
    m_grid->setSpacing(16);
    // Each card is made in its place: one moved there once made is dressed by the style again.
    for (const auto& [value, label] : cards) {
        auto* card = new QFrame(this);
        card->setObjectName(u"reportCard"_s);
        card->setStyleSheet(
            u"#reportCard { background: %1; border-radius: 12px; }"_s.arg(theme::page().name()));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(4);
        auto* valueLabel = new QLabel(value, card);
        valueLabel->setObjectName(u"cardValue"_s);
        valueLabel->setTextFormat(Qt::PlainText);
        valueLabel->setFont(theme::font(theme::manrope(), 22, QFont::Bold));
        setColour(valueLabel, theme::textDark());
        auto* labelLabel = new QLabel(label, card);
        labelLabel->setObjectName(u"cardLabel"_s);
        labelLabel->setFont(theme::font(theme::manrope(), 13));
        setColour(labelLabel, theme::textMuted());
        column->addWidget(valueLabel);
        column->addWidget(labelLabel);
        m_values.append(valueLabel);
        m_labels.append(labelLabel);
        m_cards.append(card);
    }
    placeCards(int(m_cards.size()));
}

ReportCards::~ReportCards() = default;

int ReportCards::cardsPerLine() const
{
    return m_perLine;
}

int ReportCards::cardLeast() const
{
    int least = 0;
    for (const QWidget* card : m_cards)
        least = std::max(least, card->minimumSizeHint().width());
    return least;
}

QSize ReportCards::minimumSizeHint() const
{
    // One card a line is the least: the cards then stand one under another.
    const QMargins margins = m_grid->contentsMargins();
    return {cardLeast() + margins.left() + margins.right(), QFrame::minimumSizeHint().height()};
}

void ReportCards::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QMargins margins = m_grid->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    const int least = std::max(1, cardLeast());
    int perLine = std::max<int>(1, int(m_cards.size()));
    while (perLine > 1 && perLine * least + (perLine - 1) * m_grid->horizontalSpacing() > room)
        --perLine;
    placeCards(perLine);
}

void ReportCards::placeCards(int perLine)
{
    if (perLine == m_perLine || m_cards.isEmpty())
        return;
    m_perLine = perLine;
    for (QWidget* card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards.at(i), int(i) / perLine, int(i) % perLine);
    for (int column = 0; column < perLine; ++column)
        m_grid->setColumnStretch(column, 1);
    updateGeometry();
}

QStringList ReportCards::values() const
{
    QStringList texts;
    for (const QLabel* label : m_values)
        texts.append(label->text());
    return texts;
}

void ReportCards::setValue(int card, const QString& value)
{
    m_values.at(card)->setText(value);
}

void ReportCards::setCardBackground(int card, const QColor& background)
{
    QWidget* frame = m_values.at(card)->parentWidget();
    frame->setStyleSheet(
        u"#reportCard { background: %1; border-radius: 12px; }"_s.arg(theme::rgba(background)));
}

QWidget* ReportCards::card(int card) const
{
    return m_values.at(card)->parentWidget();
}

QStringList ReportCards::labels() const
{
    QStringList texts;
    for (const QLabel* label : m_labels)
        texts.append(label->text());
    return texts;
}

ReportBox::ReportBox(const QString& heading, QLabel* skipped, ReportTableModel* model, int lines,
                     const QString& emptyText, QWidget* parent)
    : QFrame(parent)
    , m_heading(new QLabel(heading, this))
    , m_skipped(skipped)
    // Made in the box: a table the style has dressed is dressed again, with all it holds, when
    // it moves to another parent.
    , m_table(new ReportTableView(model, lines, this))
{
    setObjectName(u"reportBox"_s);
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 16);
    column->setSpacing(12);
    m_heading->setObjectName(u"reportHeading"_s);
    m_heading->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    // The box is as tall as its table lets it be, the page giving the rest to what follows.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_heading->setSizePolicy(m_heading->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    column->addWidget(m_heading);
    if (m_skipped) {
        m_skipped->setSizePolicy(m_skipped->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
        column->addWidget(m_skipped);
    }
    column->addWidget(m_table, 1);
    // A scroll bar stands in the box's right margin, so the columns keep their room.
    const auto keepMargin = [this, column] {
        QMargins margins = column->contentsMargins();
        const int bar = m_table->scrollBarWidth();
        if (m_table->mayScroll() && !m_lent) {
            m_lent = std::min(bar, margins.right());
            margins.setRight(margins.right() - m_lent);
        } else if (!m_table->mayScroll() && m_lent) {
            margins.setRight(margins.right() + std::exchange(m_lent, 0));
        }
        column->setContentsMargins(margins);
    };
    connect(m_table, &ReportTableView::scrollingChanged, this, keepMargin);
    keepMargin();
    if (m_table->model()->rowCount() == 0) {
        m_table->hide();
        m_empty = noDataFoundImage(emptyText);
        column->addWidget(m_empty);
    }
}

ReportBox::~ReportBox() = default;

QVBoxLayout* reportDialogColumn(QDialog* dialog, QLabel* title, QToolButton* close, int width)
{
    dialog->setModal(true);
    dialog->setFixedWidth(width);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 18, 24, 24);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    title->setWordWrap(true);
    close->setObjectName(u"closeDetails"_s);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark(), 20));
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::accept);
    header->addWidget(title, 1);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(dividerLine());
    return column;
}

QLabel* skippedRecordsLabel(const QString& words, int skipped)
{
    if (skipped <= 0)
        return nullptr;
    auto* label = new QLabel(u"%1 : %2"_s.arg(words).arg(skipped));
    label->setObjectName(u"skippedRecords"_s);
    label->setWordWrap(true);
    setColour(label, theme::danger());
    return label;
}

QString xof(Money amount)
{
    return u"XOF "_s + amount.toString();
}

QVariant boldFont()
{
    // Asked for every cell of its column painted: made once.
    static const QVariant bold = theme::font(theme::manrope(), 13, QFont::Bold);
    return bold;
}

QVariant transactionCell(const TransactionRow& row, int r, int column, int role, const QIcon& menu,
                         const QString& unpaid)
{
    if (role == Qt::FontRole)
        return column == 1 ? boldFont() : QVariant();
    if (role == Qt::DecorationRole)
        return column == 8 ? QVariant(menu) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return QString::number(r + 1);
    case 1:
        return reportDate(row.date);
    case 2:
        return row.invoice;
    case 3:
        return row.name;
    case 4:
        return row.paymentType;
    case 5:
        return row.amount.toString();
    case 6:
        return row.due.toString();
    case 7:
        return row.paid ? u"Payé"_s : unpaid;
    }
    return {};
}

} // namespace tq
