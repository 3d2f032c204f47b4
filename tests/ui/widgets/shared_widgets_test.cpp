/*
 * Shows shared widgets in windows and checks how they look and react: which view a Responsive
 * displays at a given width, how two kinds of button run their action and paint their box, and
 * when a removal dialog confirms or closes. The view builders name each view after its layout, so
 * that shownView() and nameOf() reduce both sides of a comparison to one word. Windows are shown
 * and waited for before measuring, because sizes and visibility settle only as events are handled.
 */
#include "ui/shell/shared_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// A value outside the enumeration gives an empty string, which matches no expected name and so
// fails the test.
QString nameOf(Responsive::Layout layout)
{
    switch (layout) {
    case Responsive::Layout::Mobile:
        return u"mobile"_s;
    case Responsive::Layout::Tablet:
        return u"tablet"_s;
    case Responsive::Layout::Desktop:
        return u"desktop"_s;
    }
    return {};
}

// A view that tells which builder made it; `built` records that the builder ran.
Responsive::Builder viewNamed(const QString& name, bool* built = nullptr, int minimumWidth = 0)
{
    // Nothing is built here: the lambda does that when it is called. It keeps the `built` pointer,
    // so the flag must outlive the builder.
    return [name, built, minimumWidth] {
        if (built)
            *built = true;
        // The view is handed back without a parent; the caller of the builder has to place it.
        auto* view = new QWidget;
        view->setObjectName(name);
        auto* layout = new QVBoxLayout(view);
        auto* label = new QLabel(name, view);
        // The layout passes the label's minimum on to the view, so 1400 here makes the view ask
        // for at least 1400. A minimum of 0 adds no demand.
        label->setMinimumWidth(minimumWidth);
        layout->addWidget(label);
        return view;
    };
}

// A window whose only content is `responsive`, edge to edge.
struct Window {
    // Adding it to the layout makes `responsive` a child of `widget`, which deletes it with the
    // Window. The tests can therefore create it with a bare new.
    explicit Window(Responsive* responsive)
    {
        auto* layout = new QVBoxLayout(&widget);
        // Without margins the content is exactly as wide as the window. Any margin would make a
        // 750 wide window give less than 750 and move the thresholds under test.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(responsive);
    }
    QWidget widget;
};

// A view that is missing or hidden gives an empty name, so polling simply goes on until a view is
// really on screen.
QString shownView(const Responsive& responsive)
{
    const QWidget* view = responsive.currentView();
    return view && view->isVisible() ? view->objectName() : QString();
}

} // namespace

class SharedWidgetsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutFor_data();
    void layoutFor();
    void responsiveFollowsTheWidthItIsGiven_data();
    void responsiveFollowsTheWidthItIsGiven();
    void responsiveSwapsViewsAndKeepsThem();
    void responsiveViewDoesNotHoldTheWindowWide();
    void isMobileDevice_data();
    void isMobileDevice();
    void buttonRunsItsActionOnly_data();
    void buttonRunsItsActionOnly();
    void buttonDrawsTheCallersBox_data();
    void buttonDrawsTheCallersBox();
    void removalDialog_data();
    void removalDialog();
};

// The widths sit on both sides of each limit: 749 and 750 for tablet, 1099 and 1100 for desktop. A
// limit itself belongs to the wider layout.
void SharedWidgetsTest::layoutFor_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0 << u"mobile"_s;
    QTest::newRow("just below tablet") << 749 << u"mobile"_s;
    QTest::newRow("exactly tablet") << 750 << u"tablet"_s;
    QTest::newRow("just below desktop") << 1099 << u"tablet"_s;
    QTest::newRow("exactly desktop") << 1100 << u"desktop"_s;
    // A negative width means that there is no bound, so it must be handled apart: compared as a
    // number, -1 would fall below 750 and give mobile.
    QTest::newRow("unbounded") << -1 << u"desktop"_s;
    QTest::newRow("largest widget width") << QWIDGETSIZE_MAX << u"desktop"_s;
}

void SharedWidgetsTest::layoutFor()
{
    QFETCH(int, width);
    // QTEST reads the "expected" column of the current row itself, so it is not fetched first.
    QTEST(nameOf(Responsive::layoutFor(width)), "expected");
}

// The limits again, this time through a real window, so only widths that a window can take are
// listed.
void SharedWidgetsTest::responsiveFollowsTheWidthItIsGiven_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("just below tablet") << 749 << u"mobile"_s;
    QTest::newRow("exactly tablet") << 750 << u"tablet"_s;
    QTest::newRow("just below desktop") << 1099 << u"tablet"_s;
    QTest::newRow("exactly desktop") << 1100 << u"desktop"_s;
    QTest::newRow("far wider than desktop") << 3000 << u"desktop"_s;
}

void SharedWidgetsTest::responsiveFollowsTheWidthItIsGiven()
{
    QFETCH(int, width);
    QFETCH(QString, expected);

    auto* responsive =
        new Responsive(viewNamed(u"mobile"_s), viewNamed(u"tablet"_s), viewNamed(u"desktop"_s));
    Window window(responsive);
    window.widget.resize(width, 300);
    window.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));

    // The width is awaited first, because the layout depends on it. Once it is right, the layout
    // and view must already match, so they are compared without polling.
    QTRY_COMPARE(responsive->width(), width);
    QCOMPARE(nameOf(responsive->layout()), expected);
    QCOMPARE(shownView(*responsive), expected);
}

void SharedWidgetsTest::responsiveSwapsViewsAndKeepsThem()
{
    bool mobileBuilt = false;
    bool tabletBuilt = false;
    // The desktop builder has no flag, as it is the one view expected to be built at 1200.
    auto* responsive =
        new Responsive(viewNamed(u"mobile"_s, &mobileBuilt), viewNamed(u"tablet"_s, &tabletBuilt),
                       viewNamed(u"desktop"_s));
    Window window(responsive);
    window.widget.resize(1200, 300);
    window.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QTRY_COMPARE(shownView(*responsive), u"desktop"_s);
    QVERIFY2(!mobileBuilt && !tabletBuilt, "views are built only when first needed");
    // Remembered to recognise the same object when the window is wide again.
    const QPointer<QWidget> desktop = responsive->currentView();

    window.widget.resize(800, 300);
    QTRY_COMPARE(shownView(*responsive), u"tablet"_s);
    // At 800 only the tablet view was needed, so the mobile one must still be unbuilt.
    QVERIFY(!mobileBuilt);
    // The old view is hidden, not deleted, which is what allows it to come back later.
    QVERIFY(!desktop->isVisible());

    window.widget.resize(600, 300);
    QTRY_COMPARE(shownView(*responsive), u"mobile"_s);

    // Exactly the desktop limit, reached from below after passing through both other views.
    window.widget.resize(1100, 300);
    QTRY_COMPARE(shownView(*responsive), u"desktop"_s);
    QVERIFY2(responsive->currentView() == desktop, "a view keeps its state across switches");
}

void SharedWidgetsTest::responsiveViewDoesNotHoldTheWindowWide()
{
    // The desktop view needs 1400 at least; shown at 1200, it must still let the window narrow.
    auto* responsive = new Responsive(viewNamed(u"mobile"_s), viewNamed(u"tablet"_s),
                                      viewNamed(u"desktop"_s, nullptr, 1400));
    Window window(responsive);
    window.widget.resize(1200, 300);
    window.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QTRY_COMPARE(shownView(*responsive), u"desktop"_s);

    window.widget.resize(700, 300);
    // Checked before the view, since a view that imposed its 1400 on the window would stop it from
    // reaching 700, and the mobile layout would never be chosen.
    QTRY_COMPARE(window.widget.width(), 700);
    QTRY_COMPARE(shownView(*responsive), u"mobile"_s);
}

void SharedWidgetsTest::isMobileDevice_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("expected");

    QTest::newRow("window 749 wide") << 749 << true;
    QTest::newRow("window 750 wide") << 750 << false;
    QTest::newRow("window 1280 wide") << 1280 << false;
}

void SharedWidgetsTest::isMobileDevice()
{
    QFETCH(int, windowWidth);

    // The test measures the window, not the narrow panel the widget sits in.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* panel = new QWidget(&window);
    // At 200 wide the panel would count as mobile in every row. Measuring it instead of the window
    // would fail the 750 and 1280 rows.
    panel->setFixedWidth(200);
    auto* inner = new QLabel(u"x"_s, panel);
    row->addWidget(panel);
    window.resize(windowWidth, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.width(), windowWidth);

    QTEST(Responsive::isMobileDevice(inner), "expected");
}

// Both button classes, each with and without an action.
void SharedWidgetsTest::buttonRunsItsActionOnly_data()
{
    QTest::addColumn<bool>("withoutIcon");
    QTest::addColumn<bool>("withAction");

    QTest::newRow("ButtonGlobal with an action") << false << true;
    QTest::newRow("ButtonGlobal without an action") << false << false;
    QTest::newRow("ButtonGlobalWithoutIcon with an action") << true << true;
    QTest::newRow("ButtonGlobalWithoutIcon without an action") << true << false;
}

void SharedWidgetsTest::buttonRunsItsActionOnly()
{
    QFETCH(bool, withoutIcon);
    QFETCH(bool, withAction);

    int runs = 0;
    // Left empty, it stands for no action. Calling an empty std::function throws, so the button
    // has to check it before running it.
    std::function<void()> action;
    if (withAction)
        action = [&runs] {
            ++runs;
        };
    const ButtonDecoration decoration{QColor(0x25, 0x63, 0xEB)};
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The reference has the same text and decoration but always an action, so comparing style and
    // size shows that a missing action changes nothing in the look. It has no parent and is owned
    // here, while `button` belongs to the window.
    std::unique_ptr<QPushButton> reference;
    QPushButton* button = nullptr;
    if (withoutIcon) {
        button = new ButtonGlobalWithoutIcon(u"Enregistrer"_s, decoration, action, &window);
        reference = std::make_unique<ButtonGlobalWithoutIcon>(u"Enregistrer"_s, decoration, [] {});
    } else {
        button = new ButtonGlobal(u"Se connecter"_s, decoration, action, &window);
        reference = std::make_unique<ButtonGlobal>(u"Se connecter"_s, decoration, [] {});
    }
    column->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY2(button->isEnabled(), "a button without an action is drawn like the others");
    QCOMPARE(button->styleSheet(), reference->styleSheet());
    QCOMPARE(button->sizeHint(), reference->sizeHint());

    // Two clicks show that the action runs once for each click, counting 1 then 2, and that the
    // button still works after the first. Without an action the count stays at 0.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, withAction ? 1 : 0);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(runs, withAction ? 2 : 0);
}

void SharedWidgetsTest::buttonDrawsTheCallersBox_data()
{
    QTest::addColumn<bool>("withoutIcon");

    QTest::newRow("ButtonGlobal") << false;
    QTest::newRow("ButtonGlobalWithoutIcon") << true;
}

void SharedWidgetsTest::buttonDrawsTheCallersBox()
{
    QFETCH(bool, withoutIcon);

    // The application's sheet styles plain buttons; the caller's box must still win.
    const QString previous = qApp->styleSheet();
    qApp->setStyleSheet(u"QPushButton { background: #FF0000; border-radius: 0; }"_s);
    const QColor background(0x12, 0x8A, 0x3C);
    const ButtonDecoration decoration{background, 8};
    std::unique_ptr<QPushButton> button;
    if (withoutIcon)
        button = std::make_unique<ButtonGlobalWithoutIcon>(u"OK"_s, decoration, nullptr);
    else
        button = std::make_unique<ButtonGlobal>(u"OK"_s, decoration, nullptr);
    // The width is fixed so that the samples below fall at x = 12 and x = 228 in a 240 wide image,
    // near the two ends and clear of the short text.
    button->resize(240, button->sizeHint().height());
    const QImage image = button->grab().toImage();
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the red sheet would stay on for later tests.
    qApp->setStyleSheet(previous);

    QCOMPARE(image.pixelColor(12, image.height() / 2), background);
    QCOMPARE(image.pixelColor(image.width() - 12, image.height() / 2), background);
}

void SharedWidgetsTest::removalDialog_data()
{
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("contextGone");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("Supprimer confirms") << u"confirmRemoval"_s << false << true;
    QTest::newRow("Annuler only closes") << u"cancelRemoval"_s << false << false;
    // The same press as in the first row, but the context is deleted before it, so the action must
    // not run.
    QTest::newRow("a page gone confirms nothing") << u"confirmRemoval"_s << true << false;
}

void SharedWidgetsTest::removalDialog()
{
    QFETCH(QString, pressed);
    QFETCH(bool, contextGone);
    QFETCH(bool, confirmed);
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Kept apart from the window and without a parent, so that it can be deleted while the dialog
    // stays open.
    auto* context = new QObject;
    int calls = 0;
    // The pointer turns null if the dialog is deleted on closing, and the last check accepts that
    // as closed.
    QPointer<QDialog> dialog = tq::removalDialog(&window, u"Vous confirmez la suppression?"_s,
                                                 context, [&calls] { ++calls; });
    // open() returns at once, where exec() would block the test before it could press anything.
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const auto* question = dialog->findChild<QLabel*>();
    QVERIFY(question != nullptr && question->isVisible());
    QCOMPARE(question->text(), u"Vous confirmez la suppression?"_s);
    for (const QString& name : {u"confirmRemoval"_s, u"cancelRemoval"_s}) {
        const auto* button = dialog->findChild<QPushButton*>(name);
        QVERIFY2(button != nullptr && button->isVisible(), qPrintable(name));
        // The text must be narrower than its button, or it would be cut off.
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width());
    }
    // Deleted only after the dialog is open, as when a page goes away under its own question.
    if (contextGone)
        delete context;
    // Buttons are found by object name, so the test does not depend on their texts.
    QTest::mouseClick(dialog->findChild<QPushButton*>(pressed), Qt::LeftButton);
    QCOMPARE(calls, confirmed ? 1 : 0);
    // Only "Annuler" closes it; after "Supprimer" the caller closes it when the removal ends.
    QTRY_COMPARE(dialog.isNull() || !dialog->isVisible(), pressed == u"cancelRemoval"_s);
    // Where the row has already deleted the context, deleting it again would be an error.
    if (!contextGone)
        delete context;
}

QTEST_MAIN(SharedWidgetsTest)
#include "shared_widgets_test.moc"
