#include "ui/shell/main_frame.h"

#include "ui/shell/side_bar_widget.h"
#include "ui/shell/top_bar.h"
#include "ui/ui_test_support.h"

#include <QLabel>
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
};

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

    QStringList searched;
    MainFrame::Options options;
    options.showSearch = true;
    options.onSearch = [&searched](const QString& text) {
        searched.append(text);
    };
    auto* screen = new QLabel(u"contenu"_s);
    MainFrame frame(app.context, 3, screen, options);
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

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
