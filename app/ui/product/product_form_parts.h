#pragma once

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QColor;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace tq {

class PictureLoader;
class PicturePicker;
class ProviderBase;

namespace productform {

// A white card of the product forms.
QFrame* panel();
// `field` with a plus button at its end that runs `open`.
QWidget* withAddButton(QWidget* field, std::function<void()> open);

// Lays `lines` into `grid` from its first row, one line a row: both fields side by side when
// `shown` lets both show, the one it lets show across the whole line, none when it lets
// neither (that line takes no row). A field left out is hidden and, when it has no parent,
// given the grid's widget, so that it goes with the form. Gives the number of rows used.
int layLines(QGridLayout* grid, const QList<QPair<QWidget*, QWidget*>>& lines,
             const std::function<bool(const QWidget*)>& shown);

// The pieces of the forms' small dialogs: the title row (a plus, the title, a close cross
// that runs `close`), and the coloured buttons of the last row; dividerLine() is the thin
// divider between them.
QHBoxLayout* dialogTitleRow(QWidget* dialog, const QString& title, std::function<void()> close);
QPushButton* actionButton(const QString& label, const QColor& colour);
// Lays the warranty's number and its unit side by side in `row`.
void layWarrantyRow(QWidget* row, QWidget* number, QWidget* unit);
// Shows the picture stored at `address` in `picker` once it is loaded.
QCoro::Task<void> showStoredPicture(PictureLoader& pictures, QPointer<PicturePicker> picker,
                                    QString address);

// What turned `before` into `after`, each entry counted as often as it stands there: the
// entries of `after` that `before` does not account for, in their order, and the entries of
// `before` that `after` no longer holds.
struct SerialChanges {
    QStringList added;
    QStringList removed;
};
SerialChanges serialChanges(const QStringList& before, const QStringList& after);

// The place of a drop-down that a provider fills: a centred progress indicator while the
// provider's first load runs, the drop-down (with its label and plus button) once the list is
// there, and the drop-down with the read's error under it, whole, when the first load failed.
// A reload keeps the drop-down, which holds the older list.
class ChoiceSlot final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceSlot)

public:
    enum class Shown { Loading, Failed, Choice };

    explicit ChoiceSlot(QWidget* choice, QWidget* parent = nullptr);
    ~ChoiceSlot() override;

    // Shows what `provider` holds now; `hasData`: whether it holds a list, older or not.
    void follow(const ProviderBase& provider, bool hasData);

    Shown shown() const { return m_shown; }
    QWidget* indicator() const { return m_indicator; }
    QLabel* failure() const { return m_failure; }
    QWidget* choice() const { return m_choice; }

private:
    QStackedLayout* m_pages;
    QWidget* m_choice;
    QWidget* m_indicator;
    QLabel* m_failure;
    Shown m_shown = Shown::Loading;
};

} // namespace productform

} // namespace tq
