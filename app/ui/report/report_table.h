#pragma once

#include "core/money.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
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
    // Tells the views of rows that `cell` already shows another way: `count` rows inserted, or
    // removed, at `first`, or rows `first` to `last` changed. The cells of the rows after an
    // insertion or a removal are those of the rows that moved there.
    void insertRowsAt(int first, int count);
    void removeRowsAt(int first, int count);
    void changeRows(int first, int last);
    // Rows `first` to `last` moved: only their positions, the first column, read otherwise.
    void changePositions(int first, int last);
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

// A report's table: a grey heading row, rows of `lines` lines whose cells wrap (at blanks, a
// word longer than the cell anywhere) and that grow to hold every line of a long name, a thin
// divider under each row, no selection. A heading wraps at its blanks only where the table is
// too narrow for it on one line. It is as tall as its rows where the page has room, else it
// scrolls itself, measuring only the rows that come into sight (a year of sales holds
// hundreds of thousands). A tap on the last column opens the row's menu.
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
    // Whether it holds more rows than the least it shows, and so may scroll.
    bool mayScroll() const;
    int scrollBarWidth() const;
    // Gives `column` a fixed width; the others share what is left.
    void fixColumn(int column, int width);
    // Fixes `column` as wide as `widest` (the longest text it holds, such as "000000000.0"),
    // or as its heading when that is wider, so that an amount or a date is never cut. The
    // table then keeps its fixed columns and room for each other one's heading; those others
    // share the rest alike and wrap their cells.
    void fitColumn(int column, const QString& widest, bool bold = false);
    // Fits `column` as fitColumn() does to the longest text its rows hold now.
    void fitColumnToCells(int column, bool bold = false);
    // The same with `longest`, the longest text its rows hold, worked out by the caller without
    // making every cell of a long table.
    void fitColumnToLongest(int column, const QString& longest, bool bold = false);
    // Lets `column` share the rest with the others, its least width that of the longest text
    // its rows hold now when that is narrower than a name's: short figures such as invoice
    // numbers stand on one line beside the names, a longer text wraps.
    void shareColumnToCells(int column);
    void shareColumnToLongest(int column, const QString& longest);
    // Widens the columns fitted or shared to their cells where row `row` now holds a longer
    // text than they were fitted to; never narrows them, so that a change of one row costs
    // that row alone.
    void fitColumnsToRow(int row);
    // Fits the first column, the rows' positions, to the widest of them, and again as rows
    // come and go.
    void fitPositionColumn();
    // Fixes `column` as wide as `widest` or its heading, its heading on one line, the table
    // keeping its width: for a dialog that does not scroll sideways.
    void fitColumnWithin(int column, const QString& widest, bool bold = false);

Q_SIGNALS:
    void scrollingChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A fixed column's width with its heading on one line, and the least it takes when the
    // heading wraps at its blanks, its cells still whole.
    struct Fixed {
        int wide = 0;
        int narrow = 0;
    };

    void onClicked(const QModelIndex& index);
    Fixed fittedWidth(int column, const QString& widest, bool bold, int room) const;
    void holdColumn(int column, Fixed width);
    int sharedLeast(int column) const;
    QString longestCell(int column) const;
    QString withWidestDigits(QString text, bool bold) const;
    QChar widestDigit(bool bold) const;
    void keepRoom();
    void shareRoom();
    void wrapHeadings();
    // Wraps the headings and measures the rows again at the next turn, once the header has
    // spread the columns; calls made meanwhile are one.
    void followSectionsSoon();
    // `waitForHeader`: leaves the rows to followSectionsSoon() while the header is not laid
    // out yet.
    void growRows(bool waitForHeader = true);
    void growShownRows();
    // Gives rows `from` to `to` not yet measured the height of their lines; whether one changed.
    bool measureRows(int from, int to);
    // Follows `by` rows inserted (or removed, below zero) at `from`.
    void shiftRows(int from, int by);
    // Whether `text` in `font` stands on one line of `room`.
    bool standsOnOneLine(const QString& text, const QFont& font, int room);

    std::function<QMenu*(int row)> m_menu;
    QHash<int, Fixed> m_fixed;     // column → width
    QHash<int, int> m_sharedLeast; // a shared column → its least width, where not a name's
    QHash<int, bool> m_toCells;    // a column fitted or shared to its cells → their boldness
    int m_positionDigits = 0;      // those of the row count the position column fits; 0: none
    bool m_fitted = false;
    bool m_sectionsMoved = false; // the columns' new widths not yet followed
    QList<int> m_grownFor;        // the column widths the rows were last grown for
    QHash<int, int> m_grown;      // row → height, for the rows taller than the others
    QSet<int> m_measured;         // the rows measured for m_grownFor
    QHash<QPair<QString, int>, int> m_heights; // a text in a width → the height of its lines
    QHash<QPair<QString, bool>, int> m_one;    // a shared cell's text, bold or not → its width
    QHash<char16_t, qreal> m_advances;         // a character → its width and a pixel
    QHash<char16_t, qreal> m_boldAdvances;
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
    // The box makes its table of `model` (rows of `lines` lines) in its place, and takes
    // `skipped` (the line on skipped records, or null) over; the table is shown only when its
    // model has rows.
    ReportBox(const QString& heading, QLabel* skipped, ReportTableModel* model, int lines,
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
    int m_lent = 0; // the right margin lent to the table's scroll bar
};

// Lays out a report's details dialog, `width` wide, modal, that a tap outside does not close:
// a scrolling body with `title` and the close icon `close` over a divider. Gives the body's
// column for the rest.
QVBoxLayout* reportDialogColumn(QDialog* dialog, QLabel* title, QToolButton* close, int width);

// "Ventes illisibles non affichées : 3", or null when nothing was skipped.
QLabel* skippedRecordsLabel(const QString& words, int skipped);

} // namespace tq
