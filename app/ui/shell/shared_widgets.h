#pragma once

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QFrame;
class QMenu;
class QModelIndex;
class QTableView;

namespace tq {

// The box a full-width button is drawn in.
struct ButtonDecoration {
    QColor background;
    int radius = 8;
    QColor borderColour = Qt::transparent;
    int borderWidth = 0;
};

// A full-width text button: 12 above and below its centred label, "Manrope" 18 bold white.
// Without an action it is drawn the same and does nothing.
class ButtonGlobal final : public QPushButton {
    Q_OBJECT

public:
    ButtonGlobal(const QString& label, const ButtonDecoration& decoration,
                 std::function<void()> action, QWidget* parent = nullptr);
};

// The same with 10 above and below and the label in "Jost" 20 white.
class ButtonGlobalWithoutIcon final : public QPushButton {
    Q_OBJECT

public:
    ButtonGlobalWithoutIcon(const QString& label, const ButtonDecoration& decoration,
                            std::function<void()> action, QWidget* parent = nullptr);
};

// A one-line label that cuts its text with an ellipsis instead of growing; text() keeps the
// whole text.
class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A centred progress indicator, for a view that loads.
QWidget* loadingView();
// The failure's text, centred.
QLabel* failureView(const QString& text);

// The empty-state view of a list with nothing to show: the empty picture above `message`.
QWidget* noDataFoundImage(const QString& message, QWidget* parent = nullptr);

// The thin line in the border's colour under a card's title.
QFrame* dividerLine();

// The look of a list's table: no row numbers, selection, focus or grid, a line between the
// rows, bold left-aligned headings of fixed width, and cut texts ending in an ellipsis.
void styleRecordTable(QTableView* table);

// Opens a row's `menu` under the cell `index` of `view`.
void popUpUnder(QMenu* menu, const QAbstractItemView& view, const QModelIndex& index);

// Shows one of three views by the width its parent gives it: desktop from 1100, tablet from
// 750, else mobile. Each view is built the first time it is needed.
class Responsive final : public QWidget {
    Q_OBJECT

public:
    enum class Layout { Mobile, Tablet, Desktop };
    using Builder = std::function<QWidget*()>;

    Responsive(Builder mobile, Builder tablet, Builder desktop, QWidget* parent = nullptr);

    // The layout for a width; a negative width stands for an unbounded one.
    static Layout layoutFor(int width);
    // Whether the window holding `widget` is narrower than 750.
    static bool isMobileDevice(const QWidget* widget);

    Layout layout() const { return m_layout; }
    QWidget* currentView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose(int width);

    Builder m_builders[3];
    QWidget* m_views[3] = {};
    Layout m_layout = Layout::Desktop;
    bool m_chosen = false;
};

// The modal question before a record is removed: "Annuler" closes it, "Supprimer" calls
// `confirm` while `context` lives (the dialog stays open until the caller closes it). Not yet
// shown.
QDialog* removalDialog(QWidget* parent, const QString& question, QObject* context,
                       std::function<void()> confirm);

} // namespace tq
