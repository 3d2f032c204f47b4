#include "ui/shell/calendar_picker.h"
#include "ui/shell/theme.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace tq;

class CalendarPickerTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The program's own look, whose list padding once pushed the last row of days under the
    // buttons.
    void initTestCase() { theme::install(*qApp); }

    void namesAreFrench_data();
    void namesAreFrench();
    void everyRowOfDaysIsWhole_data();
    void everyRowOfDaysIsWhole();
};

void CalendarPickerTest::namesAreFrench_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("month");

    QTest::newRow("February") << QDate(2026, 2, 14) << u"février"_s;
    QTest::newRow("August") << QDate(2025, 8, 1) << u"août"_s;
    QTest::newRow("December") << QDate(2026, 12, 31) << u"décembre"_s;
}

void CalendarPickerTest::namesAreFrench()
{
    QFETCH(QDate, day);
    QFETCH(QString, month);

    CalendarPicker picker(day);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto* monthButton = picker.calendar()->findChild<QToolButton*>(u"qt_calendar_monthbutton"_s);
    QVERIFY(monthButton && monthButton->isVisible());
    QCOMPARE(monthButton->text().toLower(), month);
    // The week starts on Monday, and the heading names the days in French.
    const auto* view = picker.calendar()->findChild<QTableView*>(u"qt_calendar_calendarview"_s);
    QVERIFY(view);
    QStringList days;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        days.append(view->model()->index(0, column).data().toString().toLower());
    QCOMPARE(days, (QStringList{u"lun."_s, u"mar."_s, u"mer."_s, u"jeu."_s, u"ven."_s, u"sam."_s,
                                u"dim."_s}));
    // The day drawn as picked is the day given.
    const QModelIndexList picked = view->selectionModel()->selectedIndexes();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().data().toInt(), day.day());
    QCOMPARE(picker.pickedDay(), day);
}

void CalendarPickerTest::everyRowOfDaysIsWhole_data()
{
    QTest::addColumn<QDate>("day");

    // Months whose days take six rows, the most a month takes.
    QTest::newRow("March 2026") << QDate(2026, 3, 31);
    QTest::newRow("August 2026") << QDate(2026, 8, 31);
    QTest::newRow("a month of five rows") << QDate(2026, 4, 10);
}

void CalendarPickerTest::everyRowOfDaysIsWhole()
{
    QFETCH(QDate, day);

    CalendarPicker picker(day);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    const auto* view = picker.calendar()->findChild<QTableView*>(u"qt_calendar_calendarview"_s);
    const auto* buttons = picker.findChild<QDialogButtonBox*>();
    QVERIFY(view && view->isVisible());
    QVERIFY(buttons && buttons->isVisible());
    const QAbstractItemModel* model = view->model();
    const QRect last = view->visualRect(model->index(model->rowCount() - 1, 0));
    // The last row of days stands whole inside the view, and the view above the buttons.
    QVERIFY2(last.bottom() < view->viewport()->height(),
             qPrintable(u"%1 of %2"_s.arg(last.bottom()).arg(view->viewport()->height())));
    const int viewBottom = view->mapTo(&picker, QPoint(0, view->height())).y();
    QVERIFY(viewBottom <= buttons->mapTo(&picker, QPoint(0, 0)).y());
    // The day picked shows in a whole cell.
    for (int row = 1; row < model->rowCount(); ++row) {
        const QRect cell = view->visualRect(model->index(row, 0));
        QVERIFY(cell.height() >= view->fontMetrics().height());
    }
}

QTEST_MAIN(CalendarPickerTest)
#include "calendar_picker_test.moc"
