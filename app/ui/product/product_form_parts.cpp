#include "ui/product/product_form_parts.h"

#include "ui/shell/picture_loader.h"
#include "ui/shell/picture_picker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPixmap>

namespace tq::productform {

QFrame* panel()
{
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    return frame;
}

void layWarrantyRow(QWidget* row, QWidget* number, QWidget* unit)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(number, 1);
    line->addWidget(unit, 0, Qt::AlignTop);
}

QCoro::Task<void> showStoredPicture(PictureLoader& pictures, QPointer<PicturePicker> picker,
                                    QString address)
{
    const QPixmap picture = co_await pictures.load(std::move(address));
    if (picker)
        picker->setStoredPicture(picture);
}

SerialChanges serialChanges(const QStringList& before, const QStringList& after)
{
    SerialChanges changes;
    QStringList unmatched = before;
    for (const QString& serial : after) {
        const qsizetype at = unmatched.indexOf(serial);
        if (at >= 0)
            unmatched.removeAt(at);
        else
            changes.added.append(serial);
    }
    changes.removed = unmatched;
    return changes;
}

} // namespace tq::productform
