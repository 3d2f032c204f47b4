#pragma once

#include <QFrame>
#include <QString>

#include <memory>

class QDialog;
class QLabel;

namespace tq {

// The calculator panel: the expression line above the result, and a keypad of digits, ".",
// + − × ÷, %, C, ⌫ and =. Numbers hold at most 10 digits (6 after the point) and the
// arithmetic is exact in millionths, so 0.1 + 0.2 gives 0.3; × and ÷ bind before + and −.
// A division by zero or a result out of range shows "Erreur" until the next key. The panel
// takes the keyboard focus when shown and reads digits, operators, Enter, Backspace and
// Delete; Escape is left to the window holding it, so a dialog closes. The value goes nowhere.
class CalcButton final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalcButton)

public:
    explicit CalcButton(QWidget* parent = nullptr);
    ~CalcButton() override;

    // The result line: the number being typed, or the last result.
    QString displayText() const;
    // The line above it: the operations entered so far.
    QString expressionText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct State;

    void onKeyPressed(QChar key);
    void refresh();
    void fitDisplay();

    std::unique_ptr<State> m_state;
    QLabel* m_expression;
    QLabel* m_display;
};

// Shows a fresh CalcButton alone in a pop-up 300 wide and half as high as the window of
// `parent`, centred over it; a click outside or Escape closes it and the pop-up deletes itself.
QDialog* showCalculator(QWidget* parent);

} // namespace tq
