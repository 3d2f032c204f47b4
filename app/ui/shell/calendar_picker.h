#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QLineEdit;

namespace tq {

// The date parts of the form kit.

// The calendar of the forms and lists: the days from 1 August 2015 to 1 January 2101, opening
// on the day given (one outside them opens at the nearer end). Accepted, it gives the day
// picked, which carries no time of day; cancelled, nothing changes.
class CalendarPicker final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarPicker)

public:
    static QDate firstDay() { return QDate(2015, 8, 1); }
    static QDate lastDay() { return QDate(2101, 1, 1); }
    // `day` brought within the days offered.
    static QDate clamped(QDate day);

    CalendarPicker(QDate initial, QWidget* parent = nullptr);
    ~CalendarPicker() override;

    QCalendarWidget* calendar() const { return m_calendar; }
    QDate pickedDay() const;
    // Picks `day` and accepts, as a click on it and "OK" do.
    void pick(QDate day);

private:
    QCalendarWidget* m_calendar;
};

// A labelled box showing a date (by default the day as "3/5/2024"); a tap anywhere on it
// opens the calendar on `day()`, and a picked day is announced by dayPicked().
class DateBox final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateBox)

public:
    // An empty `label` shows no label.
    DateBox(const QString& label, const QString& hint, QWidget* parent = nullptr);
    ~DateBox() override;

    // The day the calendar opens on, shown as "3/5/2024".
    void setDay(QDate day);
    QDate day() const { return m_day; }
    // Shows `text` in place of the day; the calendar still opens on day().
    void setShownText(const QString& text);
    QString shownText() const;

    // Opens the calendar without waiting for it; it is deleted once closed.
    CalendarPicker* openCalendar();
    CalendarPicker* openedCalendar() const { return m_picker; }

    QLineEdit* box() const { return m_box; }

Q_SIGNALS:
    void dayPicked(QDate day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label;
    QLineEdit* m_box;
    QDate m_day;
    QPointer<CalendarPicker> m_picker;
};

} // namespace tq
