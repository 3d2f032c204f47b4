/*
 * Lets the user choose a date from a calendar instead of typing it. A left click on the read-only
 * box of a DateBox is caught by its event filter, which opens a modal CalendarPicker on the stored
 * day. When that dialog is accepted, the day goes back through setDay() and is then announced by
 * dayPicked(); a cancelled dialog changes nothing.
 */
#include "ui/shell/calendar_picker.h"

#include "ui/shell/theme.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kEditorHeight = 46;

// As the form kit's fields show their labels and editors.
QFont labelFont()
{
    QFont font = theme::kTextStyle();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont editorFont()
{
    QFont font = theme::kTextStyle();
    font.setPixelSize(15);
    return font;
}

} // namespace

QDate CalendarPicker::clamped(QDate day)
{
    // An invalid day means none was chosen yet, as in a DateBox before setDay(), and gives today.
    // A valid one is moved to the nearer end: 3 May 2010 becomes 1 August 2015.
    if (!day.isValid())
        return QDate::currentDate();
    return std::clamp(day, firstDay(), lastDay());
}

CalendarPicker::CalendarPicker(QDate initial, QWidget* parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(u"calendarPicker"_s);
    setModal(true);
    // The months and days are named in French, whatever language the program's numbers use.
    // Set first: the week then starts on Monday before a day is picked, so that the day
    // picked is the one drawn as picked.
    m_calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    m_calendar->setDateRange(firstDay(), lastDay());
    m_calendar->setSelectedDate(clamped(initial));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setObjectName(u"calendar"_s);
    // The lists' padding would make each day taller than the calendar lays its rows out for,
    // so that the last row slipped under the buttons.
    m_calendar->setStyleSheet(u"QCalendarWidget QTableView { border: none; border-radius: 0; }"
                              " QCalendarWidget QTableView::item { padding: 0; }"_s);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Annuler"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click or Enter on a day accepts at once, without the OK button.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(buttons);
}

CalendarPicker::~CalendarPicker() = default;

QDate CalendarPicker::pickedDay() const
{
    // This is the current selection even when nothing was accepted, so read it as an answer only
    // after accepted().
    return m_calendar->selectedDate();
}

void CalendarPicker::pick(QDate day)
{
    // The day does not go through clamped() here, so give one between firstDay() and lastDay().
    m_calendar->setSelectedDate(day);
    accept();
}

DateBox::DateBox(const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_box(new QLineEdit(this))
{
    m_label->setFont(labelFont());
    m_label->setStyleSheet(u"color: %1;"_s.arg(theme::textDark().name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    // A hidden label takes no room in the layout, not even the spacing above the box.
    m_label->setVisible(!label.isEmpty());
    m_box->setPlaceholderText(hint);
    m_box->setReadOnly(true);
    m_box->setFont(editorFont());
    m_box->setMinimumHeight(kEditorHeight);
    m_box->setCursor(Qt::PointingHandCursor);
    m_box->addAction(theme::icon(theme::Glyph::Calendar, theme::textMuted()),
                     QLineEdit::TrailingPosition);
    // QLineEdit has no signal for a click, so the box's mouse events are watched instead.
    m_box->installEventFilter(this);
    layout->addWidget(m_box);
}

DateBox::~DateBox() = default;

// Sends no dayPicked(), so the program can set a day without being told of its own change. An
// invalid day empties the box, which then shows its hint.
void DateBox::setDay(QDate day)
{
    m_day = day;
    m_box->setText(day.isValid() ? u"%1/%2/%3"_s.arg(day.day()).arg(day.month()).arg(day.year())
                                 : QString());
}

// The text lasts until the next setDay(), which a picked day also causes. A listener of
// dayPicked() can set its own text again, since the signal comes after setDay().
void DateBox::setShownText(const QString& text)
{
    m_box->setText(text);
}

QString DateBox::shownText() const
{
    return m_box->text();
}

CalendarPicker* DateBox::openCalendar()
{
    // While a calendar is open, a second call returns that one. The QPointer empties itself when
    // the dialog is deleted, so the next call makes a new one.
    if (m_picker)
        return m_picker;
    auto* picker = new CalendarPicker(m_day, window());
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    connect(picker, &QDialog::accepted, this, [this, picker] {
        const QDate day = picker->pickedDay();
        // Stored before the signal, so that a listener calling day() reads the new day.
        setDay(day);
        Q_EMIT dayPicked(day);
    });
    picker->open();
    return picker;
}

bool DateBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openCalendar();
        // The release ends here and does not reach the line edit; other events pass through.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tq
