#include "ui/product/product_form_parts.h"

#include "ui/shell/picture_loader.h"
#include "ui/shell/picture_picker.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tq::productform {

QFrame* panel()
{
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    return frame;
}

QWidget* withAddButton(QWidget* field, std::function<void()> open)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(field, 1);
    auto* plus = new QToolButton;
    plus->setObjectName(u"addChoice"_s);
    plus->setCursor(Qt::PointingHandCursor);
    plus->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 18));
    plus->setFixedSize(40, 40);
    plus->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 8px; }"_s.arg(
        theme::primary().name()));
    QObject::connect(plus, &QToolButton::clicked, row, std::move(open));
    line->addWidget(plus, 0, Qt::AlignBottom);
    return row;
}

QHBoxLayout* dialogTitleRow(QWidget* dialog, const QString& title, std::function<void()> close)
{
    auto* row = new QHBoxLayout;
    auto* plus = new QLabel;
    plus->setPixmap(theme::icon(theme::Glyph::Add, theme::primary(), 20).pixmap(20, 20));
    auto* text = new QLabel(title);
    text->setFont(theme::font(theme::manrope(), 18, QFont::Bold));
    auto* cross = new QToolButton;
    cross->setObjectName(u"closeDialog"_s);
    cross->setAutoRaise(true);
    cross->setCursor(Qt::PointingHandCursor);
    cross->setIcon(theme::icon(theme::Glyph::Close, theme::textDark(), 18));
    QObject::connect(cross, &QToolButton::clicked, dialog, std::move(close));
    row->addWidget(plus);
    row->addWidget(text, 1);
    row->addWidget(cross);
    return row;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: %1;"_s.arg(theme::border().name()));
    return line;
}

QPushButton* actionButton(const QString& label, const QColor& colour)
{
    auto* button = new QPushButton(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(120, 44);
    button->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    button->setStyleSheet(
        u"QPushButton { background: %1; color: white; border: none; border-radius: 8px; }"_s.arg(
            colour.name()));
    return button;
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
