#pragma once

#include "core/money.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <functional>

class QDialog;
class QGridLayout;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace tq {

struct TransactionRow;

// "XOF " and the amount, as the report cards show it.
QString xof(Money amount);
// The bold of a report's date or total cells.
QVariant boldFont();
// A cell of the nine-column table of sales or purchases (number, date, invoice, name, payment
// type, amount, due, status, menu) that the reports and the ledger's details show.
QVariant transactionCell(const TransactionRow& row, int r, int column, int role, const QIcon& menu,
                         const QString& unpaid);

// The rows of one report over records worked out beforehand: the cells come from `cell`, which
// is asked only for the rows on screen, so a year's journal costs no widget and no text until
// it is shown.
class ReportTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportTableModel)

public:
    struct Column {
        QString header;
        bool numeric = false; // aligned to the right
        QIcon icon{};         // drawn in the heading, beside or in place of the text
    };
    // What a cell shows for a role: Qt::DisplayRole, Qt::ForegroundRole, Qt::FontRole.
    using Cell = std::function<QVariant(int row, int column, int role)>;

    ReportTableModel(QList<Column> columns, QObject* parent = nullptr);
    ~ReportTableModel() override;

    void setRows(int count, Cell cell);
    // The shown text of a cell, for the tests.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<Column> m_columns;
    int m_count = 0;
    Cell m_cell;
};

// A report's table: a grey heading row, rows of a fixed height whose cells wrap and end in an
// ellipsis when they hold more, a thin divider under each row, no selection. It is as tall as
// its rows, the page scrolling. A tap on the last column opens the row's menu.
class ReportTableView final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportTableView)

public:
    // `lines`: how many lines of text a row holds.
    ReportTableView(ReportTableModel* model, int lines, QWidget* parent = nullptr);
    ~ReportTableView() override;

    // The menu of a row, built on demand; none for a table without one.
    void setRowMenu(std::function<QMenu*(int row)> menu);
    void fitRows();
    // Gives `column` a fixed width; the others share what is left.
    void fixColumn(int column, int width);
    // Fixes `column` as wide as `widest` (the longest text it holds, such as "000000000.0"),
    // or as its heading when that is wider, so that an amount or a date is never cut. The
    // table then keeps its fixed columns and room for each other one's heading; those others
    // share the rest alike and wrap their cells.
    void fitColumn(int column, const QString& widest, bool bold = false);
    // Fits `column` as fitColumn() does to the longest text its rows hold now.
    void fitColumnToCells(int column, bool bold = false);
    // Fits the first column, the rows' positions, to the widest of them.
    void fitPositionColumn();
    // Fixes `column` as wide as `widest` or its heading, with less padding, the table keeping
    // its width: for a dialog that does not scroll sideways.
    void fitColumnWithin(int column, const QString& widest, bool bold = false);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onClicked(const QModelIndex& index);
    int fittedWidth(int column, const QString& widest, bool bold, int room) const;
    int sharedLeast(int column) const;
    void keepRoom();
    void shareRoom();

    std::function<QMenu*(int row)> m_menu;
    QHash<int, int> m_fixed; // column → width
    bool m_fitted = false;
};

// A box of summary cards side by side, each a large bold value over its label.
class ReportCards final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportCards)

public:
    // Pairs of (value, label).
    explicit ReportCards(const QList<QPair<QString, QString>>& cards, QWidget* parent = nullptr);
    ~ReportCards() override;

    QStringList values() const;
    QStringList labels() const;
    void setValue(int card, const QString& value);
    // Draws card `card` on `background` instead of the page colour.
    void setCardBackground(int card, const QColor& background);
    QWidget* card(int card) const;
    // How many cards stand on one line: all of them where there is room, else fewer, on
    // more lines.
    int cardsPerLine() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int cardLeast() const;
    void placeCards(int perLine);

    QGridLayout* m_grid;
    QList<QWidget*> m_cards;
    QList<QLabel*> m_values;
    QList<QLabel*> m_labels;
    int m_perLine = 0;
};

// A white box with a bold heading over a table, or over the empty-state picture when there is
// no row.
class ReportBox final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportBox)

public:
    // The box takes `table` and `skipped` (the line on skipped records, or null) over; the
    // table is shown only when its model has rows.
    ReportBox(const QString& heading, QLabel* skipped, ReportTableView* table,
              const QString& emptyText, QWidget* parent = nullptr);
    ~ReportBox() override;

    QLabel* heading() const { return m_heading; }
    QLabel* skippedLabel() const { return m_skipped; }
    ReportTableView* table() const { return m_table; }
    // Null when the table has rows.
    QWidget* emptyView() const { return m_empty; }

private:
    QLabel* m_heading;
    QLabel* m_skipped;
    ReportTableView* m_table;
    QWidget* m_empty = nullptr;
};

// Lays out a report's details dialog, `width` wide, modal, that a tap outside does not close:
// a scrolling body with `title` and the close icon `close` over a divider. Gives the body's
// column for the rest.
QVBoxLayout* reportDialogColumn(QDialog* dialog, QLabel* title, QToolButton* close, int width);

// "Ventes illisibles non affichées : 3", or null when nothing was skipped.
QLabel* skippedRecordsLabel(const QString& words, int skipped);

} // namespace tq
