/*
 * Checks how the frame around a screen shares out the window and how large the program's window
 * opens. Two tests call static functions of MainFrame and MyApp with plain numbers; the others
 * show real windows over a running test store and measure them once they are exposed. The content
 * gets what the window leaves beside the side bar but no less than it needs, and the page scrolls
 * sideways to reach the rest.
 */
#include "ui/shell/main_frame.h"

#include "ui/my_app.h"

#include "ui/shell/side_bar_widget.h"
#include "ui/shell/top_bar.h"
#include "ui/ui_test_support.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store::test;

class MainFrameTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void contentWidth_data();
    void contentWidth();
    void theFrameFollowsTheWindow_data();
    void theFrameFollowsTheWindow();
    void contentWiderThanTheWindowScrollsSideways_data();
    void contentWiderThanTheWindowScrollsSideways();
    void theWindowOpensWithinTheScreen_data();
    void theWindowOpensWithinTheScreen();
    void theProgramOpensWithinTheScreen();
};

// From wideFrom on, the content is the window less 240: 1400 - 240 = 1160 and 1500 - 240 = 1260.
// Below that it stays at narrow, however small the window. In both pairs wideFrom is narrow plus
// 240, so the two rules meet at the threshold, 1080 - 240 = 840, and the width does not jump
// there.
void MainFrameTest::contentWidth_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("wideFrom");
    QTest::addColumn<int>("narrow");
    QTest::addColumn<int>("content");

    QTest::newRow("just below the threshold") << 1079 << 1080 << 840 << 840;
    QTest::newRow("at the threshold") << 1080 << 1080 << 840 << 840;
    QTest::newRow("wide window") << 1400 << 1080 << 840 << 1160;
    QTest::newRow("small window keeps the fixed width") << 600 << 1080 << 840 << 840;
    QTest::newRow("other thresholds, below") << 1239 << 1240 << 1000 << 1000;
    QTest::newRow("other thresholds, wide") << 1500 << 1240 << 1000 << 1260;
}

void MainFrameTest::contentWidth()
{
    QFETCH(int, window);
    QFETCH(int, wideFrom);
    QFETCH(int, narrow);
    QFETCH(int, content);
    QCOMPARE(MainFrame::contentWidth(window, wideFrom, narrow), content);
}

// At 900 the content keeps its 840, which with the 240 beside it comes to 1080, more than the
// window holds, so the page has to scroll. At 1400 the two fill the window exactly.
void MainFrameTest::theFrameFollowsTheWindow_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("content");
    QTest::addColumn<bool>("scrollsSideways");

    QTest::newRow("wide: the content fills the rest") << 1400 << 1160 << false;
    QTest::newRow("narrow: the page scrolls") << 900 << 840 << true;
}

void MainFrameTest::theFrameFollowsTheWindow()
{
    QFETCH(int, window);
    QFETCH(int, content);
    QFETCH(bool, scrollsSideways);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);

    // The search callback keeps a reference to this list, so it is declared before the frame and
    // outlives it.
    QStringList searched;
    MainFrame::Options options;
    options.showSearch = true;
    options.onSearch = [&searched](const QString& text) {
        searched.append(text);
    };
    auto* screen = new QLabel(u"contenu"_s);
    // The label ends up below the content area in the widget tree, so Qt deletes it with the
    // frame; that is why it is created with new and not on the stack.
    MainFrame frame(app.context, SideBarEntry::Product, screen, options);
    frame.resize(window, 700);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    QCOMPARE(frame.sideBar()->width(), SideBarWidget::kWidth);
    QCOMPARE(frame.sideBar()->highlightedTitle(), u"Produit"_s);
    QCOMPARE(frame.contentArea()->width(), content);
    QCOMPARE(frame.page()->horizontalScrollBar()->maximum() > 0, scrollsSideways);
    QCOMPARE(frame.content(), screen);
    QVERIFY(frame.contentArea()->isAncestorOf(screen));

    QTest::keyClicks(frame.topBar()->searchBox(), u"r"_s);
    QCOMPARE(searched, QStringList{u"r"_s});
}

// 1024 lies past the threshold of 1000 but short of 1080, so both the wide and the narrow rule are
// met. At 1280 the wide rule alone would give 1280 - 240 = 1040, still less than the card's 1100.
void MainFrameTest::contentWiderThanTheWindowScrollsSideways_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("wideFrom"); // as the dashboard asks, or the frame's own
    QTest::addColumn<bool>("later");   // the content needs its width once its data came

    QTest::newRow("1024, dashboard thresholds") << 1024 << 1000 << false;
    QTest::newRow("1024, dashboard thresholds, data later") << 1024 << 1000 << true;
    QTest::newRow("1024, the frame's thresholds") << 1024 << 1080 << false;
    QTest::newRow("1280, data later") << 1280 << 1080 << true;
}

void MainFrameTest::contentWiderThanTheWindowScrollsSideways()
{
    // A card row 1100 wide whose last button is the only way on: at no window width may it
    // be cut off out of reach.
    QFETCH(int, window);
    QFETCH(int, wideFrom);
    QFETCH(bool, later);
    QTemporaryDir dir;
    RunningStore store;
    const Account owner = store.signUpOwner("owner@example.com");
    TestApp app(store, dir.filePath(u"till.ini"_s));
    app.signIn(owner);

    auto* screen = new QWidget;
    auto* row = new QHBoxLayout(screen);
    auto* card = new QLabel(u"Inventaire"_s);
    card->setMinimumWidth(later ? 10 : 1100);
    auto* last = new QPushButton(u"Ajouter"_s);
    row->addWidget(card);
    row->addWidget(last);
    MainFrame::Options options;
    options.wideFrom = wideFrom;
    MainFrame frame(app.context, SideBarEntry::Dashboard, screen, options);
    frame.resize(window, 768);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Raises the minimum width only after the window is up, so the frame has to measure its
    // content again instead of keeping the width it found at first.
    if (later) {
        card->setMinimumWidth(1100);
        QCoreApplication::processEvents();
    }

    QTRY_VERIFY(frame.contentArea()->width() >= 1100 + last->width());
    QScrollBar* sideways = frame.page()->horizontalScrollBar();
    QTRY_VERIFY(sideways->isVisible());
    sideways->setValue(sideways->maximum());
    QCoreApplication::processEvents();
    const QRect shown = frame.page()->viewport()->rect();
    // Mapped after scrolling to the far right, so the button passes only if it lies wholly within
    // the visible part, in height as well as in width.
    const QRect button(last->mapTo(frame.page()->viewport(), QPoint(0, 0)), last->size());
    QVERIFY2(shown.contains(button), "the last button is out of reach");
    QVERIFY(last->isVisible());
    // The account picture at the right end of the top bar can be reached the same way.
    const QRect bar(frame.topBar()->mapTo(frame.page()->viewport(), QPoint(0, 0)),
                    frame.topBar()->size());
    QVERIFY(shown.contains(QPoint(bar.right() - 1, bar.center().y())));
}

// Width and height are cut to the room separately, so 1366 x 740 opens at 1280 x 740, and one
// short side is enough to open maximised. A default QSize is invalid and stands for no known
// screen, which leaves the full 1280 x 800.
void MainFrameTest::theWindowOpensWithinTheScreen_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("maximised");

    QTest::newRow("large screen") << QSize(1920, 1040) << QSize(1280, 800) << false;
    QTest::newRow("exactly the room") << QSize(1280, 800) << QSize(1280, 800) << false;
    QTest::newRow("1024 x 768") << QSize(1024, 740) << QSize(1024, 740) << true;
    QTest::newRow("wide but short") << QSize(1366, 740) << QSize(1280, 740) << true;
    QTest::newRow("no screen known") << QSize() << QSize(1280, 800) << false;
}

void MainFrameTest::theWindowOpensWithinTheScreen()
{
    QFETCH(QSize, room);
    QFETCH(QSize, size);
    QFETCH(bool, maximised);
    QCOMPARE(MyApp::openingSize(room), size);
    QCOMPARE(MyApp::opensMaximised(room), maximised);
}

void MainFrameTest::theProgramOpensWithinTheScreen()
{
    // The offscreen screen is smaller than 1280 x 800, as a small till's is.
    RunningStore store;
    const QSize room = QGuiApplication::primaryScreen()->availableSize();
    // A precondition for the checks below: the window is expected to be maximised only where the
    // room is short, so a screen 1280 wide or more stops the test here.
    QVERIFY(room.width() < 1280);
    MyApp root(optionsFor(store));
    root.start();
    QVERIFY(QTest::qWaitForWindowExposed(&root.window()));
    QVERIFY(root.window().isMaximized());
    QVERIFY(root.window().width() <= room.width());
    QVERIFY(root.window().height() <= room.height());
}

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
