#include "ui/report/report_table.h"

#include "ui/report/report_figures.h"

#include "ui/product/product_form_parts.h"
#include "ui/shell/column_fit.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kRowPadding = 14;
constexpr int kCellRoom = 20;       // a cell's padding and text margins on both sides
constexpr int kCellRoomWithin = 16; // less, where the table keeps its width
constexpr int kSharedLeast = 60;    // the least width of a column that shares the rest
constexpr int kPositionLeast = 36;  // the least width of the position column

void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Draws a cell's icon where its text would stand: at the right in a numeric column, else in
// the middle.
class IconCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        option->decorationAlignment =
            (alignment & Qt::AlignRight) ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter;
    }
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
    model->setParent(this);
    setModel(model);
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setFont(theme::font(theme::manrope(), 13));
    setStyleSheet(u"QTableView { border: none; } QTableView::item { border-bottom: 1px solid %1; "
                  "padding: 4px 6px; } QHeaderView::section { padding: 8px 6px; }"_s.arg(
                      theme::border().name()));
    QHeaderView* header = horizontalHeader();
    header->setFont(theme::font(theme::manrope(), 13, QFont::Bold));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(kPositionLeast);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * lines + kRowPadding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setItemDelegate(new IconCellDelegate(this));
    connect(this, &QTableView::clicked, this, &ReportTableView::onClicked);
    connect(model, &QAbstractItemModel::modelReset, this, &ReportTableView::fitRows);
    fitRows();
}

ReportTableView::~ReportTableView() = default;

void ReportTableView::setRowMenu(std::function<QMenu*(int row)> menu)
{
    m_menu = std::move(menu);
}

void ReportTableView::fitRows()
{
    const int rows = model() ? model()->rowCount() : 0;
    const qint64 height = qint64(horizontalHeader()->sizeHint().height()) +
                          qint64(rows) * verticalHeader()->defaultSectionSize() + 2;
    setFixedHeight(int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
}

void ReportTableView::fixColumn(int column, int width)
{
    horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    setColumnWidth(column, width);
    m_fixed.insert(column, width);
    keepRoom();
}

void ReportTableView::fitColumn(int column, const QString& widest, bool bold)
{
    m_fitted = true;
    fixColumn(column, fittedWidth(column, widest, bold, kCellRoom));
}

void ReportTableView::fitColumnWithin(int column, const QString& widest, bool bold)
{
    fixColumn(column, fittedWidth(column, widest, bold, kCellRoomWithin));
}

void ReportTableView::fitColumnToCells(int column, bool bold)
{
    // The longest text of the column, its digits as zeros: figures of one length take one
    // width whatever their digits.
    QString widest;
    const int rows = model()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString text = model()->index(row, column).data().toString();
        if (text.size() > widest.size())
            widest = text;
    }
    for (QChar& c : widest) {
        if (c.isDigit())
            c = u'0';
    }
    fitColumn(column, widest, bold);
}

void ReportTableView::fitPositionColumn()
{
    m_fitted = true;
    const QString widest = QString(QString::number(model()->rowCount()).size(), u'0');
    fixColumn(0, std::max(kPositionLeast, fittedWidth(0, widest, false, kCellRoom)));
}

int ReportTableView::fittedWidth(int column, const QString& widest, bool bold, int room) const
{
    QFont cellFont = font();
    cellFont.setBold(bold);
    const QString heading = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int cell = QFontMetrics(cellFont).horizontalAdvance(widest);
    const int head = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(heading);
    return std::max(cell, head) + room;
}

int ReportTableView::sharedLeast(int column) const
{
    // A shared column is never narrower than its heading: its cells wrap instead.
    const QString text = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return std::max(kSharedLeast,
                    QFontMetrics(horizontalHeader()->font()).horizontalAdvance(text) + kCellRoom);
}

void ReportTableView::keepRoom()
{
    if (!m_fitted)
        return;
    // The columns that share the rest each keep their heading whole.
    int least = 2 * frameWidth();
    for (int column = 0; column < model()->columnCount(); ++column)
        least += m_fixed.contains(column) ? m_fixed.value(column) : sharedLeast(column);
    setMinimumWidth(least);
    shareRoom();
}

void ReportTableView::shareRoom()
{
    if (!m_fitted)
        return;
    QList<int> wanted;
    QList<bool> shared;
    QList<int> least;
    for (int column = 0; column < model()->columnCount(); ++column) {
        const bool fixed = m_fixed.contains(column);
        wanted.append(fixed ? m_fixed.value(column) : kSharedLeast);
        shared.append(!fixed);
        least.append(fixed ? m_fixed.value(column) : sharedLeast(column));
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    }
    const QList<int> widths = spreadColumns(wanted, shared, least, viewport()->width());
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths.at(column));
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
    const QRect cell = visualRect(index);
    menu->popup(viewport()->mapToGlobal(cell.bottomLeft()));
}

ReportCards::ReportCards(const QList<QPair<QString, QString>>& cards, QWidget* parent)
    : QFrame(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(u"reportCards"_s);
    setProperty("card", true);
    m_grid->setContentsMargins(16, 16, 16, 16);
    m_grid->setSpacing(16);
    for (const auto& [value, label] : cards) {
        auto* card = new QFrame;
        card->setObjectName(u"reportCard"_s);
        card->setStyleSheet(
            u"#reportCard { background: %1; border-radius: 12px; }"_s.arg(theme::page().name()));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(4);
        auto* valueLabel = new QLabel(value);
        valueLabel->setObjectName(u"cardValue"_s);
        valueLabel->setTextFormat(Qt::PlainText);
        valueLabel->setFont(theme::font(theme::manrope(), 22, QFont::Bold));
        setColour(valueLabel, theme::textDark());
        auto* labelLabel = new QLabel(label);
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

ReportBox::ReportBox(const QString& heading, QLabel* skipped, ReportTableView* table,
                     const QString& emptyText, QWidget* parent)
    : QFrame(parent)
    , m_heading(new QLabel(heading))
    , m_skipped(skipped)
    , m_table(table)
{
    setObjectName(u"reportBox"_s);
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    m_heading->setObjectName(u"reportHeading"_s);
    m_heading->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    column->addWidget(m_heading);
    if (m_skipped)
        column->addWidget(m_skipped);
    column->addWidget(m_table);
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
    column->addWidget(productform::divider());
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
    return theme::font(theme::manrope(), 13, QFont::Bold);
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
        return row.date;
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
