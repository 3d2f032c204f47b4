#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QStyledItemDelegate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractItemView;
class QModelIndex;
class QTableView;

namespace tq {

class ProviderBase;

// Stored or typed text is shown as it was typed, never read as markup: a product named
// "<b>x</b>" shows those eight characters. Every label, cell and tool tip that shows such a
// text goes through these.
namespace plaintext {

// Sets `label` to show its text as plain text; gives `label` back.
QLabel* set(QLabel* label);
// A new label showing `text` as plain text.
QLabel* label(const QString& text = QString(), QWidget* parent = nullptr);
// A tool tip that shows `text` as typed (a tool tip that looks like markup is read as such).
QString toolTip(const QString& text);
// The tool tip of a model cell that shows `shown`: its text as typed; nothing for no text.
QVariant cellToolTip(const QVariant& shown);

} // namespace plaintext

// A label for a figure in a cell of fixed width: when the text does not stand on one line, it
// is drawn a pixel smaller at a time down to `floorSize`, and at the floor it wraps (at blanks,
// or anywhere in a word too long for the cell). It is never cut, unless given a number of
// lines (setMaxLines): the last of them then ends with "…". text() and font() stay as set; the
// label grows in height as its lines need.
class FittedLabel final : public QLabel {
    Q_OBJECT

public:
    FittedLabel(const QString& text, int floorSize, QWidget* parent = nullptr);

    // Asks no width of its own in a layout: it wraps to what its cell gives it.
    void yieldWidth();
    // At most `lines` lines; 0 for as many as the text needs.
    void setMaxLines(int lines);

    // The font and the lines it is drawn in at its present width.
    QFont shownFont() const;
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont fontFor(int width) const;
    QStringList linesFor(int width) const;

    int m_floorSize;
    int m_maxLines = 0;
};

// An entry for a figure in a field of fixed width: while its text does not fit the room inside
// the frame, it is drawn a pixel smaller at a time down to `floorSize` (an entry cannot wrap:
// a field for amounts is made wide enough for the widest one at the floor). A font set from
// outside is the size it starts from.
class FittedLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit FittedLineEdit(int floorSize, QWidget* parent = nullptr);

    // The width the text has inside the frame and the padding.
    int textRoom() const;
    // Whether the whole text stands in that room in the font it is drawn in.
    bool showsWhole() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    int m_floorSize;
    QFont m_base;
    bool m_fitting = false;
};

// Draws a cell's text in the lines it takes in the cell's width less `inset` pixels at each
// side (broken at blanks, a word longer than the line anywhere), 4 pixels below the cell's top
// and above its bottom at least, never cut with an ellipsis: the view's rows are grown to
// hold them (linesHeight()).
class WrappedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit WrappedCellDelegate(int inset, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The height of the lines `text` takes in `font` in a cell `width` wide less `inset` at
    // each side.
    static int linesHeight(const QString& text, const QFont& font, int width, int inset);

private:
    int m_inset;
};

// Whether `table`'s header has laid its columns out over the table's width: not yet when it is
// shown in the same turn as the table (its own view still has the size it was made with, or
// its stretched columns have not been spread). Rows measured before would be measured at the
// columns' widths of before.
bool columnsSpread(const QTableView& table);

// The size `view`'s own delegate needs to draw `index` whole on one line, its padding included.
QSize cellSizeHint(const QAbstractItemView& view, const QModelIndex& index);
// The width a column of row positions needs for every position up to `count`, drawn as the
// view draws `last` (a cell of that column): the widest digit as many times as `count` has.
int positionColumnWidth(const QAbstractItemView& view, const QModelIndex& last, int count);
// The width `column` of `view` needs for the widest of its cells to stand whole on one line.
int widestCellWidth(const QAbstractItemView& view, int column);

// The line under a list's title that says how many stored records were too damaged to read
// (the readers skip them): hidden while there are none. `words` gives the text for a count;
// by default "N enregistrements illisibles non affichés". Place it in a layout, then set counts.
class SkippedRecordsNote final : public QLabel {
    Q_OBJECT

public:
    using Words = std::function<QString(int)>;

    explicit SkippedRecordsNote(Words words = {}, QWidget* parent = nullptr);

    static QString recordWords(int count);

    void setCount(int count);
    int count() const { return m_count; }
    // Shows what `providers` skipped in all, now and whenever one of them changes.
    void follow(const QList<const ProviderBase*>& providers);

protected:
    bool event(QEvent* event) override;

private:
    void recount();

    Words m_words;
    QList<const ProviderBase*> m_providers;
    int m_count = 0;
};

// `title` with `note` under it, as one widget for a title row.
QWidget* titleWithNote(QWidget* title, SkippedRecordsNote* note);

} // namespace tq
