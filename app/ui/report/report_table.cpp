#include "ui/report/report_table.h"

#include "ui/report/report_figures.h"

#include "ui/product/product_form_parts.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"
#include "ui/shell/text_widgets.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kRowPadding = 14;
constexpr int kCellRoom = 24;       // a cell's padding on both sides, and a margin
constexpr int kCellRoomWithin = 16; // the same where the table keeps its width
constexpr int kSharedLeast = 100;   // the least width of a column that shares the rest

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
    header->setMinimumSectionSize(40);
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

int ReportTableView::fittedWidth(int column, const QString& widest, bool bold, int room) const
{
    QFont cellFont = font();
    cellFont.setBold(bold);
    const QString heading = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int cell = QFontMetrics(cellFont).horizontalAdvance(widest);
    const int head = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(heading);
    return std::max(cell, head) + room;
}

void ReportTableView::keepRoom()
{
    if (!m_fitted)
        return;
    // The columns that share the rest get equal parts: each part must hold the widest heading.
    const QFontMetrics heading(horizontalHeader()->font());
    int shared = 0;
    int part = kSharedLeast;
    int least = 2 * frameWidth();
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (m_fixed.contains(column)) {
            least += m_fixed.value(column);
            continue;
        }
        ++shared;
        const QString text =
            model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        part = std::max(part, heading.horizontalAdvance(text) + kCellRoom);
    }
    setMinimumWidth(least + shared * part);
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
{
    setObjectName(u"reportCards"_s);
    setProperty("card", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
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
        row->addWidget(card, 1);
        m_values.append(valueLabel);
        m_labels.append(labelLabel);
    }
}

ReportCards::~ReportCards() = default;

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
