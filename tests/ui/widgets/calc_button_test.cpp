/*
 * Drives the calculator as a user would, by clicks on its keypad and by keystrokes, then reads
 * back its display and expression texts. Two tables feed two of the tests, and each row gets a
 * calculator of its own, so that no row depends on what another left. The other two tests open the
 * calculator through showCalculator() and check the popup's size, focus and closing, and that it
 * starts afresh. Input is sent once the window is exposed.
 */
#include "ui/shell/calc_button.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// Taps the keypad key labelled with each character of `keys`, in order.
bool tap(CalcButton& calculator, const QString& keys)
{
    // The buttons are gathered once, so the keypad must keep the same ones through the whole
    // sequence. A key is matched on its exact text: the rows must write −, ×, ÷ and ⌫ as the
    // keypad does, since a plain - or * finds no button.
    const QList<QPushButton*> buttons = calculator.findChildren<QPushButton*>();
    for (const QChar key : keys) {
        QPushButton* found = nullptr;
        for (QPushButton* button : buttons)
            if (button->text() == QString(key))
                found = button;
        // An unknown key stops the sequence and fails the row through QVERIFY in keypad().
        // Skipping it would check a shorter sum than the row spells out.
        if (!found) {
            qWarning("no key %s on the keypad", qPrintable(QString(key)));
            return false;
        }
        QTest::mouseClick(found, Qt::LeftButton);
    }
    return true;
}

} // namespace

class CalcButtonTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keypad_data();
    void keypad();
    void keyboard_data();
    void keyboard();
    void popupTakesHalfTheWindowAndTheFocus();
    void escapeClosesThePopupAndTheValueIsLost();
};

void CalcButtonTest::keypad_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("expression");

    QTest::newRow("starts at zero") << QString() << u"0"_s << QString();
    QTest::newRow("sum") << u"12+7="_s << u"19"_s << u"12 + 7 ="_s;
    // In binary doubles this sum is 0.30000000000000004; the display must read 0.3.
    QTest::newRow("decimals add exactly") << u"0.1+0.2="_s << u"0.3"_s << u"0.1 + 0.2 ="_s;
    QTest::newRow("difference below zero") << u"5−8="_s << u"-3"_s << u"5 − 8 ="_s;
    // 3 × 4 = 12 comes first, then 2 + 12 = 14; plain left to right would give 20.
    QTest::newRow("multiplication before addition") << u"2+3×4="_s << u"14"_s << u"2 + 3 × 4 ="_s;
    QTest::newRow("division before subtraction") << u"10−4÷2="_s << u"8"_s << u"10 − 4 ÷ 2 ="_s;
    // 8 ÷ 4 = 2, then 2 × 2 = 4. Multiplying first would give 8 ÷ 8 = 1.
    QTest::newRow("same level goes left to right") << u"8÷4×2="_s << u"4"_s << u"8 ÷ 4 × 2 ="_s;
    // Rounded, not cut: cutting 0.6666666… at six decimals would leave 0.666666.
    QTest::newRow("division rounds to six decimals") << u"2÷3="_s << u"0.666667"_s << u"2 ÷ 3 ="_s;
    QTest::newRow("division by zero") << u"7÷0="_s << u"Erreur"_s << u"7 ÷ 0 ="_s;
    QTest::newRow("error clears on the next digit") << u"7÷0=5"_s << u"5"_s << QString();
    QTest::newRow("error clears on C") << u"7÷0=C"_s << u"0"_s << QString();
    // The operator needs a left operand, and after an error that is 0, hence "0 +".
    QTest::newRow("error clears before an operator") << u"7÷0=+"_s << u"0"_s << u"0 +"_s;
    // Both operands have ten digits, the most that can be typed; their product has twenty.
    QTest::newRow("result out of range")
        << u"9999999999×9999999999="_s << u"Erreur"_s << u"9999999999 × 9999999999 ="_s;
    QTest::newRow("eleventh digit ignored") << u"12345678901"_s << u"1234567890"_s << QString();
    QTest::newRow("seventh decimal ignored") << u"0.1234567"_s << u"0.123456"_s << QString();
    QTest::newRow("leading zeros dropped") << u"007"_s << u"7"_s << QString();
    QTest::newRow("one point only") << u"1..5"_s << u"1.5"_s << QString();
    QTest::newRow("point starts at zero") << u".5+.5="_s << u"1"_s << u"0.5 + 0.5 ="_s;
    QTest::newRow("typed trailing zero kept") << u"1.50"_s << u"1.50"_s << QString();
    QTest::newRow("operand shown after operator") << u"12+"_s << u"12"_s << u"12 +"_s;
    QTest::newRow("operator replaced") << u"2+×3="_s << u"6"_s << u"2 × 3 ="_s;
    QTest::newRow("trailing operator dropped") << u"2×="_s << u"2"_s << u"2 ="_s;
    // The second = does not add 3 again, which would show 8.
    QTest::newRow("repeated equals changes nothing") << u"2+3=="_s << u"5"_s << u"2 + 3 ="_s;
    QTest::newRow("operator continues from the result") << u"5=+2="_s << u"7"_s << u"5 + 2 ="_s;
    QTest::newRow("digit after result starts afresh") << u"12+7=3"_s << u"3"_s << QString();
    QTest::newRow("percent alone is hundredths") << u"50%"_s << u"0.5"_s << QString();
    QTest::newRow("percent after times is hundredths")
        << u"9×9%="_s << u"0.81"_s << u"9 × 0.09 ="_s;
    // After + or − the percentage is taken of what stands to the left: 10% of 200 is 20, and the
    // expression shows that 20. After ×, as in the row above, 9% is simply 0.09.
    QTest::newRow("percent after plus is a share") << u"200+10%="_s << u"220"_s << u"200 + 20 ="_s;
    QTest::newRow("percent after minus is a share") << u"200−10%="_s << u"180"_s << u"200 − 20 ="_s;
    // The share is of the whole left side, 2 × 100 = 200, so 20 is added. A share of the last
    // operand alone would add 10 and give 210.
    QTest::newRow("percent share of a product")
        << u"2×100+10%="_s << u"220"_s << u"2 × 100 + 20 ="_s;
    QTest::newRow("backspace removes the last digit") << u"123⌫"_s << u"12"_s << QString();
    QTest::newRow("backspace on one digit leaves zero") << u"7⌫"_s << u"0"_s << QString();
    // With the + gone, 2 is open to typing again, so the 3 joins it as 23.
    QTest::newRow("backspace takes the operator back") << u"2+⌫3="_s << u"23"_s << u"23 ="_s;
    QTest::newRow("backspace leaves a result alone") << u"12+7=⌫"_s << u"19"_s << u"12 + 7 ="_s;
    QTest::newRow("clear starts over") << u"12+7C"_s << u"0"_s << QString();
}

void CalcButtonTest::keypad()
{
    QFETCH(QString, keys);

    CalcButton calculator;
    calculator.resize(300, 400);
    calculator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calculator));
    QVERIFY(tap(calculator, keys));

    // QTEST compares with the column of that name in the current row, so the names here must match
    // those given to addColumn().
    QTEST(calculator.displayText(), "display");
    QTEST(calculator.expressionText(), "expression");
}

void CalcButtonTest::keyboard_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("lastKey"); // 0: none
    QTest::addColumn<QString>("display");

    // Keys without a character of their own to type go in lastKey and are pressed after the text.
    QTest::newRow("star multiplies, Enter evaluates") << u"12*3"_s << int(Qt::Key_Enter) << u"36"_s;
    QTest::newRow("Return evaluates") << u"2-5"_s << int(Qt::Key_Return) << u"-3"_s;
    QTest::newRow("slash divides") << u"9/4="_s << 0 << u"2.25"_s;
    QTest::newRow("x multiplies") << u"3x3="_s << 0 << u"9"_s;
    QTest::newRow("comma is the decimal point") << u"1,5+1="_s << 0 << u"2.5"_s;
    QTest::newRow("percent key") << u"200+10%="_s << 0 << u"220"_s;
    QTest::newRow("Backspace removes a digit") << u"123"_s << int(Qt::Key_Backspace) << u"12"_s;
    QTest::newRow("Delete clears") << u"123"_s << int(Qt::Key_Delete) << u"0"_s;
    QTest::newRow("letters are ignored") << u"1a2b"_s << 0 << u"12"_s;
}

void CalcButtonTest::keyboard()
{
    QFETCH(QString, typed);
    QFETCH(int, lastKey);

    CalcButton calculator;
    calculator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calculator));
    // The characters go to the calculator itself, not to one of its buttons, so its own key
    // handling is what is tested.
    QTest::keyClicks(&calculator, typed);
    if (lastKey != 0)
        QTest::keyClick(&calculator, Qt::Key(lastKey));

    QTEST(calculator.displayText(), "display");
}

void CalcButtonTest::popupTakesHalfTheWindowAndTheFocus()
{
    QWidget window;
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* child = new QWidget(&window);

    // A child is passed rather than the window: the expected height of 400 is half the window's
    // 800, which the child, never resized, could not give. The width expected is 300.
    const QPointer<QDialog> dialog = showCalculator(child);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowType(), Qt::Popup);
    QCOMPARE(dialog->size(), QSize(300, 400));
    auto* calculator = dialog->findChild<CalcButton*>();
    QVERIFY(calculator);
    // Focus may arrive through the event loop, so the comparison is retried for a while.
    QTRY_COMPARE(dialog->focusWidget(), calculator);
    dialog->close();
}

void CalcButtonTest::escapeClosesThePopupAndTheValueIsLost()
{
    QWidget window;
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // QPointer turns null when the dialog is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<QDialog> dialog = showCalculator(&window);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* calculator = dialog->findChild<CalcButton*>();
    QTest::keyClicks(calculator, u"42"_s);
    QCOMPARE(calculator->displayText(), u"42"_s);
    // Escape is sent to the calculator, which has the typed value, yet it is the dialog around it
    // that must close.
    QTest::keyClick(calculator, Qt::Key_Escape);
    QTRY_VERIFY2(dialog.isNull(), "the popup closes and deletes itself");
    QVERIFY(window.isVisible());

    // A second popup has to start at 0, so the 42 typed in the first was kept nowhere.
    dialog = showCalculator(&window);
    QCOMPARE(dialog->findChild<CalcButton*>()->displayText(), u"0"_s);
    dialog->close();
}

QTEST_MAIN(CalcButtonTest)
#include "calc_button_test.moc"
