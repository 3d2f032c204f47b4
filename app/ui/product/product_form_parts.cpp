/*
 * Builds the widgets the product forms share and holds two helpers for their data, the loading of
 * a stored picture and the comparison of serial lists. The builder functions return objects
 * without a parent, so the caller has to place them in a layout or widget that takes them over.
 * Callbacks are connected with the row or dialog as context and end with it. ChoiceSlot starts on
 * its progress indicator and changes only when follow() is called with the provider's present
 * state.
 */
#include "ui/product/product_form_parts.h"

#include "provider/provider.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/picture_picker.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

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
    // Adding the field to the row's layout makes it a child of the row, so the row is what the
    // caller places and owns from here on.
    line->addWidget(field, 1);
    auto* plus = new QToolButton;
    plus->setObjectName(u"addChoice"_s);
    plus->setCursor(Qt::PointingHandCursor);
    plus->setIcon(theme::icon(theme::Glyph::Add, theme::card(), 18));
    plus->setFixedSize(40, 40);
    plus->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 8px; }"_s.arg(
        theme::primary().name()));
    QObject::connect(plus, &QToolButton::clicked, row, std::move(open));
    // Bottom alignment keeps the button level with the lower edge of a field that is taller than
    // its 40 pixels.
    line->addWidget(plus, 0, Qt::AlignBottom);
    return row;
}

// With the lines (a, b), (c, null), (d, e) and neither d nor e let through, a and b share row 0, c
// spans row 1 and the result is 2. Fields are only ever hidden here: one that was hidden before
// the call is laid out but stays hidden.
int layLines(QGridLayout* grid, const QList<QPair<QWidget*, QWidget*>>& lines,
             const std::function<bool(const QWidget*)>& shown)
{
    int row = 0;
    for (const auto& [left, right] : lines) {
        const bool leftShown = left != nullptr && shown(left);
        const bool rightShown = right != nullptr && shown(right);
        // Puts null in place of a field that will be shown, so the loop body handles just the ones
        // left out; a side that was null from the start is skipped the same way.
        for (QWidget* field : {leftShown ? nullptr : left, rightShown ? nullptr : right}) {
            if (field == nullptr)
                continue;
            field->hide();
            // A field that never enters the grid would get no parent from it and so no owner. This
            // needs the grid to be set on a widget already.
            if (field->parentWidget() == nullptr)
                field->setParent(grid->parentWidget());
        }
        if (leftShown && rightShown) {
            grid->addWidget(left, row, 0, Qt::AlignTop);
            grid->addWidget(right, row, 1, Qt::AlignTop);
        } else if (leftShown || rightShown) {
            grid->addWidget(leftShown ? left : right, row, 0, 1, 2, Qt::AlignTop);
        } else {
            // Skips the increment below, so a line without fields leaves no empty row.
            continue;
        }
        ++row;
    }
    return row;
}

ChoiceSlot::ChoiceSlot(QWidget* choice, QWidget* parent)
    : QWidget(parent)
    , m_pages(new QStackedLayout)
    , m_choice(choice)
    , m_indicator(new QWidget)
    , m_failure(new QLabel)
{
    auto* centre = new QVBoxLayout(m_indicator);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* progress = new QProgressBar;
    // Equal limits of 0 make the bar run as a busy indicator, as the length of the load is
    // unknown.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(160, 6);
    centre->addWidget(progress, 0, Qt::AlignCenter);
    // The read's error stands under the drop-down, which stays with its label and "+".
    m_failure->setObjectName(u"choiceFailure"_s);
    // Plain text keeps an error message that holds "<" or "&" from being read as markup.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setFont(theme::font(theme::manrope(), 13));
    m_failure->setStyleSheet(u"color: %1;"_s.arg(theme::danger().name()));
    m_failure->hide();
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_indicator);
    m_pages->addWidget(m_choice);
    // Matches the initial Loading value of m_shown, so the slot is consistent before the first
    // follow().
    m_pages->setCurrentWidget(m_indicator);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(m_pages);
    column->addWidget(m_failure);
}

ChoiceSlot::~ChoiceSlot() = default;

void ChoiceSlot::follow(const ProviderBase& provider, bool hasData)
{
    // Data is tested before the error, so a failed reload keeps the drop-down with its older list
    // and shows no message. The error counts only when there is no list at all.
    if (hasData) {
        m_shown = Shown::Choice;
    } else if (provider.state() == ProviderBase::State::Error) {
        m_shown = Shown::Failed;
        m_failure->setText(provider.error().message);
    } else {
        m_shown = Shown::Loading;
    }
    m_failure->setVisible(m_shown == Shown::Failed);
    // Failed shows the drop-down page as well; only Loading shows the indicator.
    m_pages->setCurrentWidget(m_shown == Shown::Loading ? m_indicator : m_choice);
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
    // The row must not have a layout yet, because Qt does not replace an existing one.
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
    // The form may be closed while the picture loads. The QPointer is null by then and the picture
    // is dropped.
    if (picker)
        picker->setStoredPicture(picture);
}

// From before [A, A, B] and after [A, C], the first A is matched with one A, C is added, and [A,
// B] is left as removed. Entries are compared exactly, so a change of case counts as one removal
// and one addition.
SerialChanges serialChanges(const QStringList& before, const QStringList& after)
{
    SerialChanges changes;
    QStringList unmatched = before;
    for (const QString& serial : after) {
        const qsizetype at = unmatched.indexOf(serial);
        // Takes out a single occurrence, so each entry of the new list uses up at most one equal
        // entry of the old list.
        if (at >= 0)
            unmatched.removeAt(at);
        else
            changes.added.append(serial);
    }
    changes.removed = unmatched;
    return changes;
}

} // namespace tq::productform
