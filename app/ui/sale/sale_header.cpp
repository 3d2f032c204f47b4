#include "ui/sale/sale_header.h"

#include "ui/shell/theme.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq::saleheader {

namespace {

constexpr int kRowHeight = 44;

} // namespace

void setColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, int size, QFont::Weight weight)
{
    auto* result = new QLabel(text);
    result->setFont(theme::font(theme::manrope(), size, weight));
    return result;
}

QFrame* card(std::initializer_list<QWidget*> inner, int stretchOf)
{
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    frame->setMinimumHeight(kRowHeight);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(8);
    int i = 0;
    for (QWidget* widget : inner)
        layout->addWidget(widget, i++ == stretchOf ? 1 : 0);
    return frame;
}

QPushButton* cardButton(const QString& text, const QIcon& icon)
{
    auto* button = new QPushButton(icon, text);
    button->setProperty("card", true);
    button->setMinimumHeight(kRowHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 14, QFont::DemiBold));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLineEdit* codeField()
{
    auto* code = new QLineEdit;
    code->setObjectName(u"codeField"_s);
    code->setPlaceholderText(u"Nom ou Code ou Catégorie"_s);
    code->addAction(theme::icon(theme::Glyph::Barcode, theme::textMuted()),
                    QLineEdit::LeadingPosition);
    code->setMinimumHeight(34);
    code->setClearButtonEnabled(true);
    return code;
}

void pickDate(QWidget* parent, QDate shown, std::function<void(QDate)> picked)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Date"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget;
    calendar->setMinimumDate(QDate(2015, 8, 1));
    calendar->setMaximumDate(QDate(2101, 1, 1));
    calendar->setSelectedDate(shown);
    layout->addWidget(calendar);
    const auto pick = [dialog, picked = std::move(picked)](QDate day) {
        picked(day);
        dialog->accept();
    };
    // A click picks the day, as Enter or a double click does.
    QObject::connect(calendar, &QCalendarWidget::clicked, dialog, pick);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, pick);
    dialog->open();
}

} // namespace tq::saleheader
