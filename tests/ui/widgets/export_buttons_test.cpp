/*
 * Checks that both export rows leave the screen as it was: a text is typed where there is a search
 * box, the icons are clicked, and the labels and visible windows are compared with lists taken
 * beforehand.
 */
#include "ui/shell/export_buttons.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// What the screen shows apart from the search box's own text.
QStringList screenContents(const QWidget& window)
{
    // A visible label gives an entry such as "total=Total: XOF 1500.0". A hidden one gets a
    // suffix, so a label that merely appears or vanishes changes the list too.
    QStringList contents;
    for (const QLabel* label : window.findChildren<QLabel*>())
        contents << label->objectName() + u'=' + label->text() +
                        (label->isVisible() ? u""_s : u" (hidden)"_s);
    return contents;
}

QStringList topLevelWindows()
{
    // Hidden top-level widgets are passed over; a dialog that opens adds its class name.
    QStringList names;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            names << QString::fromLatin1(widget->metaObject()->className());
    return names;
}

} // namespace

class ExportButtonsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nothingReacts_data();
    void nothingReacts();
};

void ExportButtonsTest::nothingReacts_data()
{
    QTest::addColumn<bool>("withSearch");
    QTest::addColumn<QString>("typed");

    QTest::newRow("ExportButton: text typed, Enter pressed, icons tapped")
        << true << u"Riz 25 kg"_s;
    QTest::newRow("ExportButton2: icons tapped") << false << QString();
}

void ExportButtonsTest::nothingReacts()
{
    QFETCH(bool, withSearch);
    QFETCH(QString, typed);

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* total = new QLabel(u"Total: XOF 1500.0"_s, &window);
    total->setObjectName(u"total"_s);
    column->addWidget(total);
    // The casts give both branches of the conditional the one type QWidget*.
    QWidget* row = withSearch ? static_cast<QWidget*>(new ExportButton(&window))
                              : static_cast<QWidget*>(new ExportButton2(&window));
    column->addWidget(row);
    window.resize(900, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Taken once the window is exposed, so that showing it does not count as a change.
    const QStringList before = screenContents(window);
    const QStringList windowsBefore = topLevelWindows();

    auto* search = row->findChild<QLineEdit*>();
    // The search box must be there for the first row of data and absent for the second.
    QCOMPARE(search != nullptr, withSearch);
    if (search) {
        QCOMPARE(search->placeholderText(), u"Recherche..."_s);
        QCOMPARE(search->size(), QSize(300, 40));
        QTest::keyClicks(search, typed);
        QTest::keyClick(search, Qt::Key_Return);
    }
    const QList<QLabel*> icons = row->findChildren<QLabel*>(u"exportIcon"_s);
    // Without this check a row with no icons would pass with nothing clicked.
    QVERIFY(!icons.isEmpty());
    for (QLabel* icon : icons)
        QTest::mouseClick(icon, Qt::LeftButton);
    // Lets the event loop run for 50 ms, so that a reaction posted or briefly delayed by a click
    // shows up in the comparisons below.
    QTest::qWait(50);

    QCOMPARE(screenContents(window), before);
    QCOMPARE(topLevelWindows(), windowsBefore);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QApplication::activePopupWidget());
}

QTEST_MAIN(ExportButtonsTest)
#include "export_buttons_test.moc"
