/*
 * Checks the overlay's busy indicator, timed messages, message bar and toast: when each one
 * closes, which of them replace each other, what input they block and where they are drawn. The
 * overlay takes its timers from a fake clock, so a test steps to the millisecond before a deadline
 * and then onto it without real waiting. The central state is read through kind() and text(),
 * while the bar and the toast have texts of their own. The tests on input and drawing also show
 * real windows and let the event loop run, because modality and painting depend on it.
 */
#include "ui/shell/overlay.h"

#include "ui/overlay/fake_clock.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace tq;

// Needed so that an Overlay::Kind can be a column of the data tables.
Q_DECLARE_METATYPE(tq::Overlay::Kind)

namespace {

// Turns a table row into the matching overlay call. A negative time leaves the argument out, so
// the overlay's own default applies; Busy ignores the time, and None means dismiss().
void show(Overlay& overlay, Overlay::Kind kind, const QString& text, int ms)
{
    switch (kind) {
    case Overlay::Kind::Busy:
        overlay.showBusy(text);
        break;
    case Overlay::Kind::Success:
        ms < 0 ? overlay.showSuccess(text) : overlay.showSuccess(text, ms);
        break;
    case Overlay::Kind::Error:
        ms < 0 ? overlay.showError(text) : overlay.showError(text, ms);
        break;
    case Overlay::Kind::Info:
        ms < 0 ? overlay.showInfo(text) : overlay.showInfo(text, ms);
        break;
    case Overlay::Kind::None:
        overlay.dismiss();
        break;
    }
}

// A click as the window system delivers it, so that modality applies as it does for a user.
void userClick(QWidget* widget)
{
    // The click goes to the native window in that window's coordinates, hence mapTo().
    // windowHandle() is null before the native window exists, so the window must have been shown
    // first.
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

QRect globalRect(const QWidget* widget)
{
    // The result is in screen coordinates, the same ones geometry() uses for a window without a
    // frame, so the two can be compared directly.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The windows shown besides those of the test itself.
QList<QWidget*> otherWindows(const QList<QWidget*>& ours)
{
    QList<QWidget*> others;
    // The list also holds windows that exist but are hidden, hence the visibility check. Pass each
    // window the test itself has open, dialogs included, or it is reported as foreign.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !ours.contains(widget))
            others.append(widget);
    }
    return others;
}

// The children of `window` that show, and stand inside it.
QList<QWidget*> shownInside(const QWidget* window)
{
    QList<QWidget*> shown;
    // Only direct children are looked at, so a message made of several nested widgets counts once.
    // A dialog whose parent is the window is a child too and is left out by isWindow().
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child's geometry is relative to its parent, so it can be held against the window's
        // rect; one that sticks out over an edge is not counted.
        if (child->isVisible() && !child->isWindow() && window->rect().contains(child->geometry()))
            shown.append(child);
    }
    return shown;
}

} // namespace

// Each test makes its own window, clock and overlay, so time starts at 0 and no timer carries over
// from one test to the next.
class OverlayTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageClosesOnItsOwn_data();
    void messageClosesOnItsOwn();
    void busyStaysUntilDismissed();
    void newerStateOutlivesOlderTimer_data();
    void newerStateOutlivesOlderTimer();
    void messageBarCloses_data();
    void messageBarCloses();
    void newerBarOutlivesOlderTimer();
    void dismissLeavesTheBar();
    void toastStandsApartFromBarAndMessage();
    void busyTakesInput_data();
    void busyTakesInput();
    void closingTheBusyLayerIsRefused();
    void messagesAreDrawnInsideTheWindow_data();
    void messagesAreDrawnInsideTheWindow();
    void aMessageOverADialogStaysWhenItCloses();
};

void OverlayTest::messageClosesOnItsOwn_data()
{
    QTest::addColumn<Overlay::Kind>("kind");
    QTest::addColumn<int>("duration"); // -1: the default
    // Absolute clock time, which equals the duration here because the message is shown at 0.
    QTest::addColumn<int>("closesAt");

    QTest::newRow("info after 2 s by default") << Overlay::Kind::Info << -1 << 2000;
    QTest::newRow("success after 2 s by default") << Overlay::Kind::Success << -1 << 2000;
    QTest::newRow("error after 2 s by default") << Overlay::Kind::Error << -1 << 2000;
    QTest::newRow("success for the 500 ms a form asks") << Overlay::Kind::Success << 500 << 500;
    QTest::newRow("error for 3 s") << Overlay::Kind::Error << 3000 << 3000;
}

void OverlayTest::messageClosesOnItsOwn()
{
    QFETCH(Overlay::Kind, kind);
    QFETCH(int, duration);
    QFETCH(int, closesAt);

    QWidget window;
    // Declared before the overlay and so destroyed after it: the timer function holds a pointer to
    // the clock. The same order is kept in the other tests.
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    show(overlay, kind, u"Ajouté avec succès"_s, duration);

    // One millisecond early the message must still stand, and on the deadline it must be gone: for
    // 500 ms that means shown at 499 and closed at 500.
    clock.advanceTo(closesAt - 1);
    QCOMPARE(overlay.kind(), kind);
    QCOMPARE(overlay.text(), u"Ajouté avec succès"_s);
    clock.advanceTo(closesAt);
    QCOMPARE(overlay.kind(), Overlay::Kind::None);
    QCOMPARE(overlay.text(), QString());
}

void OverlayTest::busyStaysUntilDismissed()
{
    QWidget window;
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    overlay.showBusy(u"Chargement..."_s);

    // One hour of clock time, far beyond the message times used in these tests, shows that busy
    // has no deadline.
    clock.advance(3'600'000);
    QVERIFY(overlay.isBusy());
    QCOMPARE(overlay.text(), u"Chargement..."_s);
    overlay.dismiss();
    QCOMPARE(overlay.kind(), Overlay::Kind::None);
}

void OverlayTest::newerStateOutlivesOlderTimer_data()
{
    QTest::addColumn<Overlay::Kind>("first");
    QTest::addColumn<int>("firstDuration");
    QTest::addColumn<int>("replacedAt");
    QTest::addColumn<Overlay::Kind>("second");
    QTest::addColumn<int>("secondDuration");
    QTest::addColumn<int>("closesAt"); // -1: stays

    // The info would close at 2000. The error comes at 1000 and is due at 1000 + 2000 = 3000, so
    // the check at 2999 has already passed the older timer.
    QTest::newRow("error shown over an info keeps its full 2 s")
        << Overlay::Kind::Info << 2000 << 1000 << Overlay::Kind::Error << 2000 << 3000;
    QTest::newRow("busy shown over a message stays")
        << Overlay::Kind::Success << 2000 << 1000 << Overlay::Kind::Busy << 0 << -1;
    // The zero given for Busy is not used; the success message runs from the moment it is shown,
    // 1000 + 500 = 1500.
    QTest::newRow("success replacing busy closes on its own time")
        << Overlay::Kind::Busy << 0 << 1000 << Overlay::Kind::Success << 500 << 1500;
    // The older timer is due only at 5000 and must not prolong the newer message, which closes at
    // 1500.
    QTest::newRow("short message after a long one closes first")
        << Overlay::Kind::Info << 5000 << 1000 << Overlay::Kind::Info << 500 << 1500;
}

void OverlayTest::newerStateOutlivesOlderTimer()
{
    QFETCH(Overlay::Kind, first);
    QFETCH(int, firstDuration);
    QFETCH(int, replacedAt);
    QFETCH(Overlay::Kind, second);
    QFETCH(int, secondDuration);
    QFETCH(int, closesAt);

    QWidget window;
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    show(overlay, first, u"first"_s, firstDuration);
    clock.advanceTo(replacedAt);
    show(overlay, second, u"second"_s, secondDuration);

    if (closesAt < 0) {
        // Goes a minute past the first message's time, 2000 + 60,000 = 62,000, so its timer has
        // fired for certain and busy must have survived it.
        clock.advanceTo(firstDuration + 60'000);
        QCOMPARE(overlay.kind(), second);
        QCOMPARE(overlay.text(), u"second"_s);
        return;
    }
    // In the rows where the first timer falls due before this point, it has run by now and must
    // have left the second message alone.
    clock.advanceTo(closesAt - 1);
    QCOMPARE(overlay.kind(), second);
    QCOMPARE(overlay.text(), u"second"_s);
    clock.advanceTo(closesAt);
    QCOMPARE(overlay.kind(), Overlay::Kind::None);
}

void OverlayTest::messageBarCloses_data()
{
    QTest::addColumn<int>("duration"); // -1: the default
    QTest::addColumn<int>("closesAt");

    QTest::newRow("after 3 s by default") << -1 << 3000;
    QTest::newRow("after the time given") << 5000 << 5000;
}

void OverlayTest::messageBarCloses()
{
    QFETCH(int, duration);
    QFETCH(int, closesAt);

    QWidget window;
    window.resize(800, 600);
    window.show();
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    const QString text = u"Le nom de l'entreprise ne peut pas être vide"_s;
    // The call without a time is the one that tests the default of 3 s; passing -1 on would test
    // something else.
    duration < 0 ? overlay.showMessageBar(text) : overlay.showMessageBar(text, duration);

    clock.advanceTo(closesAt - 1);
    QCOMPARE(overlay.messageBarText(), text);
    clock.advanceTo(closesAt);
    QCOMPARE(overlay.messageBarText(), QString());
}

void OverlayTest::newerBarOutlivesOlderTimer()
{
    QWidget window;
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    overlay.showMessageBar(u"first"_s);
    // The first bar is due at 3000 and the second at 2000 + 3000 = 5000. At 4999 the first timer
    // has already fired, and the second text must still be there.
    clock.advanceTo(2000);
    overlay.showMessageBar(u"second"_s);

    clock.advanceTo(4999);
    QCOMPARE(overlay.messageBarText(), u"second"_s);
    clock.advanceTo(5000);
    QCOMPARE(overlay.messageBarText(), QString());
}

void OverlayTest::dismissLeavesTheBar()
{
    // A failed save dismisses its busy indicator and reports in the bar, in either order.
    QWidget window;
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    overlay.showBusy(u"Chargement..."_s);
    overlay.showMessageBar(u"Échec"_s);
    // dismiss() ends the busy state only; the bar keeps its text until its own timer closes it.
    overlay.dismiss();

    QCOMPARE(overlay.kind(), Overlay::Kind::None);
    QCOMPARE(overlay.messageBarText(), u"Échec"_s);
}

void OverlayTest::toastStandsApartFromBarAndMessage()
{
    // A toast shown while an error is reported neither replaces nor hides it.
    QWidget window;
    window.resize(800, 600);
    window.show();
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    overlay.showMessageBar(u"Échec"_s);
    overlay.showSuccess(u"Ajouté avec succès"_s);
    overlay.showToast(u"Pièces"_s);

    // The three defaults differ: 1500 for the toast, 2000 for the message and 3000 for the bar. At
    // 1500 only the toast is due, so a shared timer or a shared text would show up here.
    clock.advanceTo(1499);
    QCOMPARE(overlay.toastText(), u"Pièces"_s);
    QCOMPARE(overlay.messageBarText(), u"Échec"_s);
    QCOMPARE(overlay.kind(), Overlay::Kind::Success);
    clock.advanceTo(1500);
    QCOMPARE(overlay.toastText(), QString());
    QCOMPARE(overlay.messageBarText(), u"Échec"_s);
    QCOMPARE(overlay.kind(), Overlay::Kind::Success);
}

void OverlayTest::busyTakesInput_data()
{
    QTest::addColumn<bool>("inDialog");
    // Busy in this column means that the indicator simply stays, and None that it is dismissed.
    QTest::addColumn<Overlay::Kind>("then"); // what follows the busy indicator
    QTest::addColumn<bool>("blocked");

    QTest::newRow("busy: the window takes no click") << false << Overlay::Kind::Busy << true;
    QTest::newRow("busy: an open dialog takes no click") << true << Overlay::Kind::Busy << true;
    QTest::newRow("success replacing busy gives input back")
        << false << Overlay::Kind::Success << false;
    QTest::newRow("error replacing busy gives the dialog back")
        << true << Overlay::Kind::Error << false;
    QTest::newRow("dismissed busy gives input back") << false << Overlay::Kind::None << false;
}

void OverlayTest::busyTakesInput()
{
    QFETCH(bool, inDialog);
    QFETCH(Overlay::Kind, then);
    QFETCH(bool, blocked);

    QWidget window;
    window.resize(800, 600);
    auto* windowButton = new QPushButton(u"Enregistrer"_s, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QDialog dialog(&window);
    auto* dialogButton = new QPushButton(u"Continuer"_s, &dialog);
    (new QVBoxLayout(&dialog))->addWidget(dialogButton);
    if (inDialog) {
        // open() shows the dialog as modal and returns at once, so the test can go on; exec()
        // would block here.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    QPushButton* button = inDialog ? dialogButton : windowButton;
    bool clicked = false;
    connect(button, &QPushButton::clicked, this, [&clicked] { clicked = true; });

    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    overlay.showBusy(u"Chargement..."_s);
    // The busy layer is found as the active modal widget. An open dialog is modal as well, so the
    // next check makes sure that the layer has taken its place.
    QWidget* layer = QApplication::activeModalWidget();
    QVERIFY(layer && layer != &dialog);
    QVERIFY(layer->isVisible());
    // The layer must cover the button on the screen, whether that button stands in the window or
    // in the dialog.
    QVERIFY(layer->geometry().contains(globalRect(button)));
    if (then != Overlay::Kind::Busy)
        show(overlay, then, u"Ajouté avec succès"_s, 2000);
    // A short real wait lets the event loop handle the change of modality before the click. The
    // fake clock does not move, so no message closes meanwhile.
    QTest::qWait(20);

    userClick(button);
    // A blocked click must leave the flag unset, and an unblocked one must reach the button, even
    // with a message still showing over the window.
    QCOMPARE(clicked, !blocked);
}

void OverlayTest::closingTheBusyLayerIsRefused()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    overlay.showBusy(u"Suppression..."_s);

    QWidget* layer = QApplication::activeModalWidget();
    QVERIFY(layer);
    // close() returns false when the widget ignores its close event. The refusal must also leave
    // the layer visible and the overlay busy, so the user cannot get past a running operation by
    // closing it.
    QVERIFY(!layer->close());
    QVERIFY(layer->isVisible());
    QVERIFY(overlay.isBusy());
}

void OverlayTest::messagesAreDrawnInsideTheWindow_data()
{
    QTest::addColumn<QString>("what");

    QTest::newRow("success") << u"success"_s;
    QTest::newRow("error") << u"error"_s;
    QTest::newRow("info") << u"info"_s;
    QTest::newRow("message bar") << u"bar"_s;
    QTest::newRow("toast") << u"toast"_s;
}

void OverlayTest::messagesAreDrawnInsideTheWindow()
{
    // A translucent window of its own shows as a black box without a compositor: a message
    // is drawn by the window it stands over, as a part of it.
    QFETCH(QString, what);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Taken before the overlay exists, as the picture to compare with once a message is drawn.
    const QImage before = window.grab().toImage();
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    const QString text = u"Ajouté avec succès"_s;
    if (what == u"success"_s)
        overlay.showSuccess(text);
    else if (what == u"error"_s)
        overlay.showError(text);
    else if (what == u"info"_s)
        overlay.showInfo(text);
    else if (what == u"bar"_s)
        overlay.showMessageBar(text);
    else
        overlay.showToast(text);
    // Lets pending show and layout events run, so the geometry read below is the final one.
    QCoreApplication::processEvents();

    // No extra top-level window may be open: the message has to be a child of the window.
    QCOMPARE(otherWindows({&window}), QList<QWidget*>());
    const QList<QWidget*> shown = shownInside(&window);
    // The window has no children of its own in this test, so the one found is the message.
    QCOMPARE(shown.size(), 1);
    // Mouse events pass through the message to the widgets under it, so it does not get in the way
    // of work.
    QVERIFY(shown.first()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect drawn = shown.first()->geometry();
    const QImage after = window.grab().toImage();
    // The same area is cut from both pictures. A difference proves that the window itself painted
    // the message; a separate window would not appear in grab().
    QVERIFY(after.copy(drawn) != before.copy(drawn));

    // The longest default here is the bar's 3 s, so one step of 5 s closes whichever kind the row
    // showed.
    clock.advance(5000);
    QVERIFY(shownInside(&window).isEmpty());
}

void OverlayTest::aMessageOverADialogStaysWhenItCloses()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::FakeClock clock;
    Overlay overlay(&window, clock.timer());
    {
        // The inner block ends the dialog's life before the last checks. A widget deletes its
        // children, so a message still inside the dialog would go with it.
        QDialog dialog(&window);
        dialog.resize(500, 400);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        overlay.showError(u"Le montant dû a changé"_s);
        QCoreApplication::processEvents();
        // With a dialog open the message is drawn in the dialog and not in the window behind it.
        QCOMPARE(shownInside(&dialog).size(), 1);
        QVERIFY(shownInside(&window).isEmpty());
        QCOMPARE(otherWindows({&window, &dialog}), QList<QWidget*>());
        dialog.reject();
    }
    QCoreApplication::processEvents();
    // The clock has not moved, so the error is not due yet. It must still be the current state and
    // now be drawn once, in the window.
    QCOMPARE(overlay.kind(), Overlay::Kind::Error);
    QCOMPARE(shownInside(&window).size(), 1);
}

QTEST_MAIN(OverlayTest)
#include "overlay_test.moc"
