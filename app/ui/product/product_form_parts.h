#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QColor;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace tq {

class PictureLoader;
class PicturePicker;

namespace productform {

// A white card of the product forms.
QFrame* panel();
// `field` with a plus button at its end that runs `open`.
QWidget* withAddButton(QWidget* field, std::function<void()> open);

// The pieces of the forms' small dialogs: the title row (a plus, the title, a close cross
// that runs `close`), the thin divider, and the coloured buttons of the last row.
QHBoxLayout* dialogTitleRow(QWidget* dialog, const QString& title, std::function<void()> close);
QFrame* divider();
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

} // namespace productform

} // namespace tq
