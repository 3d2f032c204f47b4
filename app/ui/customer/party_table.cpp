#include "ui/customer/party_table.h"

#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq::partytable {

namespace {

// The name column gives room to the figures down to this; past it the table grows.
constexpr int kWrappedFloorWidth = 120;

} // namespace

QTableWidget* make(const QStringList& headers, const QList<int>& widths, int rows, int rowHeight)
{
    auto* table = new QTableWidget(rows, int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    styleRecordTable(table);
    QHeaderView* header = table->horizontalHeader();
    // A column is never narrower than its caption, which would otherwise be cut.
    table->ensurePolished();
    header->ensurePolished();
    for (int c = 0; c < widths.size(); ++c)
        table->setColumnWidth(c, std::max(widths.at(c), header->sectionSizeHint(c)));
    for (int row = 0; row < rows; ++row)
        table->setRowHeight(row, rowHeight);
    fit(table, rowHeight);
    return table;
}

QTableWidgetItem* cell(const QString& text, bool bold)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setFont(theme::font(theme::manrope(), 14, bold ? QFont::Bold : QFont::Normal));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setToolTip(plaintext::toolTip(text));
    return item;
}

QWidget* card(QWidget* title, QWidget* actions, QWidget* body)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(24, 20, 24, 24);
    inside->setSpacing(14);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    if (actions != nullptr)
        titleRow->addWidget(actions);
    inside->addLayout(titleRow);
    inside->addWidget(dividerLine());
    inside->addWidget(body);
    column->addWidget(frame);
    column->addStretch(1);
    return content;
}

void clear(QLayout* body, Views& views)
{
    drop(body, views.table);
    drop(body, views.empty);
}

void fit(QTableWidget* table, int rowHeight)
{
    int width = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    int height = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        height += qMax(rowHeight, table->rowHeight(row));
    table->setFixedSize(width + 2, table->horizontalHeader()->sizeHint().height() + height + 2);
}

void fitColumns(QTableWidget* table, int wrapped, const QList<int>& whole, int rowHeight)
{
    for (int column : whole) {
        const int widest = widestCellWidth(*table, column);
        const int missing = widest - table->columnWidth(column);
        if (missing <= 0)
            continue;
        table->setColumnWidth(column, widest);
        const int name = table->columnWidth(wrapped);
        table->setColumnWidth(wrapped, std::max(kWrappedFloorWidth, name - missing));
    }
    // The wrapped text keeps the cells' padding (6 at each side, 4 above and below) and the
    // view's margin of 3 at each side; 3 more on each side, as the view breaks its lines a
    // little before the measure does.
    const int wrapWidth = table->columnWidth(wrapped) - 2 * (6 + 3 + 3);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, wrapped);
        if (item == nullptr)
            continue;
        // The view breaks its lines at blanks (with Qt::TextWrapAnywhere the measure would
        // break inside the words and count fewer lines than the view draws).
        const QRect lines =
            QFontMetrics(item->font())
                .boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, item->text());
        table->setRowHeight(row, std::max(rowHeight, lines.height() + 2 * 4 + 2));
    }
    fit(table, rowHeight);
}

} // namespace tq::partytable
