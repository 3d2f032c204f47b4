/*
 * Runs a pocket calculator in a panel. A click on the keypad or a key translated by keyFor()
 * becomes one QChar, which State::press() turns into a change of the entry text, the stored
 * numbers and operators, and the mode; refresh() then copies the entry and the expression line
 * into the two labels. Sums wait for "=", when evaluate() works through the whole line; a
 * percentage after + or − also evaluates what stands before it. Amounts are Decimal, whose checked
 * operations return nothing on failure, and the State then shows "Erreur" until the next key.
 */
#include "ui/shell/calc_button.h"

#include "ui/shell/theme.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// 128 bits hold the product of two amounts in millionths before it is scaled back.
__extension__ typedef __int128 Wide;

// Each of these characters is at once the caption of a key, the code passed to press() and the
// sign written in the expression. The minus operator is U+2212, while a negative number is written
// and parsed with the ASCII '-', so "5 − -3" keeps the two apart.
constexpr QChar kPoint = u'.';
constexpr QChar kAdd = u'+';
constexpr QChar kSubtract = u'\u2212';
constexpr QChar kMultiply = u'\u00D7';
constexpr QChar kDivide = u'\u00F7';
constexpr QChar kPercent = u'%';
constexpr QChar kClear = u'C';
constexpr QChar kBackspace = u'\u232B';
constexpr QChar kEquals = u'=';

// Limits typing only: a result may be longer, up to 9223372036854.775807.
constexpr int kMaxDigits = 10;
constexpr int kMaxDisplayPixels = 34;
constexpr int kMinDisplayPixels = 14;
// The two margins are used both to lay out the panel and to work out the width left for text, 300
// - 2 * (12 + 14) = 248 in the pop-up, so the layouts and those sums must keep using the same
// constants.
constexpr int kPanelMargin = 12;
constexpr int kScreenPadding = 14;

bool isDigit(QChar key)
{
    // Only ASCII digits pass, because parse() gets a digit's value by subtracting '0' from its
    // code; QChar::isDigit() would let in digits of other scripts.
    return key >= u'0' && key <= u'9';
}

bool isOperator(QChar key)
{
    return key == kAdd || key == kSubtract || key == kMultiply || key == kDivide;
}

// Rounds half away from zero, as a till does.
Wide divideRounded(Wide numerator, Wide denominator)
{
    // Integer division cuts towards zero and the remainder takes the numerator's sign, hence the
    // absolute values below.
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    const Wide absRemainder = remainder < 0 ? -remainder : remainder;
    const Wide absDenominator = denominator < 0 ? -denominator : denominator;
    // Doubling the remainder compares it with one half without a fraction. For -7 / 2 the quotient
    // is -3 and the remainder -1; 2 >= 2 and the signs differ, so the result is -4.
    if (2 * absRemainder >= absDenominator)
        quotient += (numerator < 0) != (denominator < 0) ? -1 : 1;
    return quotient;
}

// An exact decimal: a whole count of millionths. Every operation that leaves the range fails
// rather than wrap round.
class Decimal final {
public:
    // kScale must stay ten to the power kDecimals: parse() pads to kDecimals digits, while text()
    // and the arithmetic split and scale by kScale.
    static constexpr int kDecimals = 6;
    static constexpr qint64 kScale = 1'000'000;

    // "12", "0.", "-3.25": digits with at most one point and at most six decimals.
    static std::optional<Decimal> parse(QStringView text)
    {
        const bool negative = text.startsWith(u'-');
        if (negative)
            text = text.mid(1);
        // Cuts at the first point; a second one lands in the fraction and fails its digit check. A
        // lone "." has both parts empty and is refused.
        const qsizetype point = text.indexOf(kPoint);
        const QStringView whole = point < 0 ? text : text.left(point);
        const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
        if (fraction.size() > kDecimals || (whole.isEmpty() && fraction.isEmpty()))
            return std::nullopt;
        Wide value = 0;
        for (const QChar c : whole) {
            if (!isDigit(c))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
            // Tested at each digit, so that a very long text stops before it could overflow even
            // 128 bits.
            if (value > std::numeric_limits<qint64>::max())
                return std::nullopt;
        }
        // Missing decimals count as zeros, so the value always ends up in millionths: "3.25" gives
        // 3, then 325000 behind it, thus 3250000.
        for (qsizetype i = 0; i < kDecimals; ++i) {
            const QChar c = i < fraction.size() ? fraction[i] : QChar(u'0');
            if (!isDigit(c))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        return fromWide(negative ? -value : value);
    }

    // The product is not checked for overflow, so this is for small constants such as the 100 of
    // percent().
    static Decimal whole(qint64 units) { return Decimal(units * kScale); }

    std::optional<Decimal> plus(Decimal other) const
    {
        // Widening one operand is enough to make the whole sum 128 bits wide; fromWide() then
        // checks the range.
        return fromWide(Wide(m_millionths) + other.m_millionths);
    }
    std::optional<Decimal> minus(Decimal other) const
    {
        return fromWide(Wide(m_millionths) - other.m_millionths);
    }
    std::optional<Decimal> times(Decimal other) const
    {
        // The raw product carries the scale twice, so one is divided out: 0.1 × 0.2 is 100000 *
        // 200000 / 1000000 = 20000, or 0.02.
        return fromWide(divideRounded(Wide(m_millionths) * other.m_millionths, kScale));
    }
    std::optional<Decimal> dividedBy(Decimal other) const
    {
        if (other.m_millionths == 0)
            return std::nullopt;
        // Scales the dividend first, or the decimals would be lost: 1 ÷ 3 is 1000000 * 1000000 /
        // 3000000 = 333333, or 0.333333.
        return fromWide(divideRounded(Wide(m_millionths) * kScale, other.m_millionths));
    }
    // This many hundredths of `base`, rounded once.
    std::optional<Decimal> percentOf(Decimal base) const
    {
        // Divides by the scale and by 100 in one step, so there is a single rounding. 10 % of 200
        // is 10000000 * 200000000 / 100000000 = 20000000, or 20.
        return fromWide(divideRounded(Wide(m_millionths) * base.m_millionths, Wide(kScale) * 100));
    }

    // The shortest form: no trailing zeros, no point for a whole number.
    QString text() const
    {
        const bool negative = m_millionths < 0;
        // The sign is kept aside, because the whole part of -0.5 is 0 and would lose it.
        const quint64 magnitude = negative ? 0 - quint64(m_millionths) : quint64(m_millionths);
        QString result = QString::number(magnitude / kScale);
        if (const quint64 fraction = magnitude % kScale) {
            // The number alone drops its leading zeros: for 1.05 the fraction is 50000, padded to
            // "050000" and then trimmed to "05".
            QString digits = QString::number(fraction).rightJustified(kDecimals, u'0');
            while (digits.endsWith(u'0'))
                digits.chop(1);
            result += kPoint + digits;
        }
        return negative ? u"-"_s + result : result;
    }

private:
    explicit Decimal(qint64 millionths)
        : m_millionths(millionths)
    {
    }

    static std::optional<Decimal> fromWide(Wide millionths)
    {
        // The range is symmetric: the lowest qint64 is refused too, so a Decimal can change sign
        // without leaving the range.
        if (millionths > std::numeric_limits<qint64>::max() ||
            millionths < -std::numeric_limits<qint64>::max())
            return std::nullopt;
        return Decimal(qint64(millionths));
    }

    qint64 m_millionths = 0;
};

std::optional<Decimal> apply(Decimal left, QChar op, Decimal right)
{
    if (op == kAdd)
        return left.plus(right);
    if (op == kSubtract)
        return left.minus(right);
    if (op == kMultiply)
        return left.times(right);
    // Whatever is not one of the three operators above divides, so callers pass only characters
    // accepted by isOperator().
    return left.dividedBy(right);
}

// `numbers` has one more element than `operators`; × and ÷ bind before + and −, and each
// level goes from left to right.
std::optional<Decimal> evaluate(const QList<Decimal>& numbers, const QList<QChar>& operators)
{
    // First pass: × and ÷ fold into the last term, while + and − open a new one. For 2 + 3 × 4 − 5
    // the terms become 2, 12 and 5 with the joins + and −, and the second pass gives 9. `numbers`
    // must not be empty.
    QList<Decimal> terms{numbers.first()};
    QList<QChar> joins;
    for (qsizetype i = 0; i < operators.size(); ++i) {
        const QChar op = operators[i];
        if (op == kMultiply || op == kDivide) {
            const std::optional<Decimal> product = apply(terms.last(), op, numbers[i + 1]);
            if (!product)
                return std::nullopt;
            terms.last() = *product;
        } else {
            joins.append(op);
            terms.append(numbers[i + 1]);
        }
    }
    Decimal total = terms.first();
    for (qsizetype i = 0; i < joins.size(); ++i) {
        const std::optional<Decimal> sum = apply(total, joins[i], terms[i + 1]);
        if (!sum)
            return std::nullopt;
        total = *sum;
    }
    return total;
}

// How the number on the result line takes the next digit.
enum class Entry {
    Typing,        // digits go on its end
    AfterOperator, // it is the operand just entered: a digit starts the next one
    Computed,      // a result or a percentage: a digit starts afresh
};

// Translates a key press into a keypad character, or a null QChar when the calculator has no use
// for it. Enter, Backspace and Delete are matched by key code first, since their text is no
// printable character.
QChar keyFor(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return kEquals;
    case Qt::Key_Backspace:
        return kBackspace;
    case Qt::Key_Delete:
        return kClear;
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() != 1)
        return {};
    const QChar c = text.front();
    if (isDigit(c))
        return c;
    switch (c.unicode()) {
    // The comma also enters the decimal point, which is shown as ".".
    case u'.':
    case u',':
        return kPoint;
    case u'+':
        return kAdd;
    case u'-':
    case u'\u2212':
        return kSubtract;
    case u'*':
    case u'x':
    case u'X':
    case u'\u00D7':
        return kMultiply;
    case u'/':
    case u'\u00F7':
        return kDivide;
    case u'%':
        return kPercent;
    case u'=':
        return kEquals;
    case u'c':
    case u'C':
        return kClear;
    default:
        return {};
    }
}

using theme::rgba;

// Used both to measure and to show the result, so that the size fitDisplay() chooses is true of
// what is drawn.
QFont displayFont(int pixels)
{
    return theme::font(theme::kTextStyle().family(), pixels, QFont::Bold);
}

} // namespace

// Holds the whole calculation, apart from any widget. Between two keys `numbers` and `operators`
// have the same length. While typing or after a computed value, the entry is not yet in `numbers`;
// after an operator it repeats the last number stored there. A new method has to keep this
// pairing, on which pending(), erase() and evaluate() rest.
struct CalcButton::State {
    // Entered so far, each number followed by its operator.
    QList<Decimal> numbers;
    QList<QChar> operators;
    QString entry = u"0"_s;
    Entry mode = Entry::Typing;
    QString expression;
    // Survives ⌫, which leaves a result alone; a digit, a point, an operator, % or C ends it.
    bool finished = false; // "=" was the last key
    bool error = false;

    void press(QChar key);

private:
    void reset() { *this = State(); }
    void fail();
    void startEntry();
    void typeDigit(QChar digit);
    void typePoint();
    void chooseOperator(QChar op);
    void equals();
    void percent();
    void erase();
    QString pending() const;
};

void CalcButton::State::press(QChar key)
{
    // The entry holds a word here and cannot be parsed, so the state is emptied before any key
    // acts. C and ⌫ stop at that, while another key then counts as the first of a new calculation:
    // 7 shows "7".
    if (error) {
        reset();
        if (key == kClear || key == kBackspace)
            return;
    }
    if (isDigit(key))
        typeDigit(key);
    else if (key == kPoint)
        typePoint();
    else if (isOperator(key))
        chooseOperator(key);
    else if (key == kEquals)
        equals();
    else if (key == kPercent)
        percent();
    else if (key == kClear)
        reset();
    else if (key == kBackspace)
        erase();
}

// Leaves the expression line as it is, so "5 ÷ 0 =" still stands above the error. Mode and
// `finished` need no care, since the next key resets everything.
void CalcButton::State::fail()
{
    numbers.clear();
    operators.clear();
    entry = u"Erreur"_s;
    error = true;
}

// Called before a digit or point is added. After "=" the whole calculation goes; after an operator
// or a percentage only the entry returns to "0" and the stored numbers stay; an entry being typed
// is left alone.
void CalcButton::State::startEntry()
{
    if (finished)
        reset();
    if (mode != Entry::Typing) {
        entry = u"0"_s;
        mode = Entry::Typing;
    }
}

void CalcButton::State::typeDigit(QChar digit)
{
    startEntry();
    // Replacing a lone zero avoids "05", while "0." is kept and grows to "0.5".
    if (entry == u"0"_s) {
        entry = digit;
        return;
    }
    qsizetype digits = 0;
    for (const QChar c : std::as_const(entry))
        digits += isDigit(c) ? 1 : 0;
    const qsizetype point = entry.indexOf(kPoint);
    // A digit over either limit is ignored without an error: 12.345678 has only eight digits but
    // already six decimals. An operand reopened by erase() may hold more than ten digits, and then
    // takes no more until enough are removed.
    if (digits >= kMaxDigits || (point >= 0 && entry.size() - point - 1 >= Decimal::kDecimals))
        return;
    entry += digit;
}

void CalcButton::State::typePoint()
{
    // With the entry put back to "0", a point pressed straight after an operator gives "0.".
    startEntry();
    if (!entry.contains(kPoint))
        entry += kPoint;
}

// Stores the entry with its operator and computes nothing, since a later × may bind before an
// earlier +. After "=" the result is still in the entry and becomes the first number: 2 + 3 =
// followed by × 4 goes on from 5.
void CalcButton::State::chooseOperator(QChar op)
{
    if (finished) {
        finished = false;
        expression.clear();
    }
    if (mode == Entry::AfterOperator) {
        // A second operator in a row replaces the first: "2 + ×" becomes "2 ×".
        operators.last() = op;
    } else {
        const std::optional<Decimal> value = Decimal::parse(entry);
        if (!value) {
            fail();
            return;
        }
        numbers.append(*value);
        operators.append(op);
        // Shows the number in its shortest form, so "12." turns into "12".
        entry = value->text();
    }
    mode = Entry::AfterOperator;
    expression = pending();
}

void CalcButton::State::equals()
{
    // Pressing "=" again does not repeat the last operation.
    if (finished)
        return;
    if (mode == Entry::AfterOperator) {
        // "2 + =" means 2: the operator waits for an operand that never came.
        operators.removeLast();
    } else {
        const std::optional<Decimal> value = Decimal::parse(entry);
        if (!value) {
            fail();
            return;
        }
        numbers.append(*value);
    }
    // Both branches leave one number more than there are operators, as evaluate() needs. The line
    // is built here because pending() expects an operator after every number.
    QString line = numbers.first().text();
    for (qsizetype i = 1; i < numbers.size(); ++i)
        line += u' ' + operators[i - 1] + u' ' + numbers[i].text();
    expression = line + u" ="_s;
    const std::optional<Decimal> result = evaluate(numbers, operators);
    // Emptied whether or not the sum succeeded: the result lives on in `entry` alone, from where
    // an operator can take it up again.
    numbers.clear();
    operators.clear();
    finished = true;
    if (!result) {
        fail();
        return;
    }
    entry = result->text();
    mode = Entry::Computed;
}

// Turns the entry into a percentage and leaves the stored numbers alone, so the new value is
// simply the next operand: 200 + 10 % = shows "200 + 20 =" and gives 220.
void CalcButton::State::percent()
{
    if (finished) {
        finished = false;
        expression.clear();
    }
    const std::optional<Decimal> value = Decimal::parse(entry);
    if (!value) {
        fail();
        return;
    }
    // After + or −, a percentage is a share of what stands before: 200 + 10 % adds 20.
    // Elsewhere it is the number in hundredths: 9 × 9 % is 9 × 0.09.
    std::optional<Decimal> result;
    if (!operators.isEmpty() && (operators.last() == kAdd || operators.last() == kSubtract)) {
        // The base is all that stands before the last operator: for 100 + 50 + 10 % it is 150, and
        // the percentage 15. The last operator is left out because its right operand is the entry
        // itself.
        const std::optional<Decimal> base =
            evaluate(numbers, operators.first(operators.size() - 1));
        if (base)
            result = value->percentOf(*base);
    } else {
        result = value->dividedBy(Decimal::whole(100));
    }
    if (!result) {
        fail();
        return;
    }
    entry = result->text();
    mode = Entry::Computed;
}

void CalcButton::State::erase()
{
    switch (mode) {
    case Entry::Typing:
        entry.chop(1);
        // Taking the 3 from "-3" leaves a bare sign, which is no number, so the entry returns to
        // "0".
        if (entry.isEmpty() || entry == u"-"_s)
            entry = u"0"_s;
        return;
    case Entry::AfterOperator:
        // Takes the operator back and reopens its operand for editing.
        operators.removeLast();
        entry = numbers.takeLast().text();
        mode = Entry::Typing;
        expression = pending();
        return;
    // A computed value is not edited digit by digit, so ⌫ does nothing to it.
    case Entry::Computed:
        return;
    }
}

QString CalcButton::State::pending() const
{
    // Valid only while each number has its operator, which holds after chooseOperator() and
    // erase(), the two callers.
    QStringList parts;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        parts << numbers[i].text() + u' ' + operators[i];
    return parts.join(u' ');
}

CalcButton::CalcButton(QWidget* parent)
    : QFrame(parent)
    , m_state(std::make_unique<State>())
    , m_expression(new QLabel(this))
    , m_display(new QLabel(this))
{
    setObjectName(u"calculator"_s);
    setFrameShape(QFrame::NoFrame);
    // The panel itself holds the keyboard focus and the keys below refuse it, so typing still
    // reaches keyPressEvent() after a click on a key.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);

    auto* screen = new QFrame(this);
    screen->setObjectName(u"calcScreen"_s);
    auto* screenLayout = new QVBoxLayout(screen);
    screenLayout->setContentsMargins(kScreenPadding, 10, kScreenPadding, 10);
    screenLayout->setSpacing(4);

    for (QLabel* label : {m_expression, m_display}) {
        label->setParent(screen);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Long numbers shrink to fit; they never widen the panel.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        screenLayout->addWidget(label);
    }
    m_expression->setObjectName(u"calcExpression"_s);
    m_expression->setFont(theme::font(theme::kTextStyle().family(), 14));
    m_expression->setFixedHeight(QFontMetrics(m_expression->font()).height());
    m_display->setObjectName(u"calcDisplay"_s);
    m_display->setFont(displayFont(kMaxDisplayPixels));
    // Fixed at the height of the largest font, so the keypad does not move when a long number is
    // drawn smaller.
    m_display->setFixedHeight(QFontMetrics(m_display->font()).height());

    auto* keypad = new QGridLayout;
    keypad->setSpacing(8);
    // Each character makes one key. The last row has three, of which the zero fills two of the
    // four columns; a change of rows must also touch the loop's bound and the `row == 4` test
    // below.
    const QString rows[] = {
        QString(kClear) + kBackspace + kPercent + kDivide,
        u"789"_s + kMultiply,
        u"456"_s + kSubtract,
        u"123"_s + kAdd,
        u"0"_s + kPoint + kEquals,
    };
    const QFont keyFont = theme::font(theme::kTextStyle().family(), 20, QFont::DemiBold);
    for (int row = 0; row < 5; ++row) {
        int column = 0;
        for (const QChar key : rows[row]) {
            auto* button = new QPushButton(QString(key), this);
            button->setFocusPolicy(Qt::NoFocus);
            button->setFont(keyFont);
            button->setCursor(Qt::PointingHandCursor);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            button->setMinimumHeight(36);
            const char* role = isDigit(key) || key == kPoint ? "digit"
                               : isOperator(key)             ? "operator"
                               : key == kEquals              ? "equals"
                                                             : "function";
            // Set before the style sheet further down, whose selectors read it; a later change
            // would not restyle the key by itself.
            button->setProperty("calcRole", QString::fromLatin1(role));
            connect(button, &QPushButton::clicked, this, [this, key] { onKeyPressed(key); });
            // The zero key is twice as wide, as on a desk calculator.
            const int span = row == 4 && key == u'0' ? 2 : 1;
            keypad->addWidget(button, row, column, 1, span);
            column += span;
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    layout->setSpacing(12);
    layout->addWidget(screen);
    layout->addLayout(keypad, 1);

    const QString keyCss = rgba(theme::textDark());
    setStyleSheet(
        u"#calculator { background: %1; border: none; }"
        u"#calcScreen { background: %2; border-radius: 10px; }"
        u"#calcExpression { color: %3; }"
        u"#calcDisplay { color: %4; }"
        u"QPushButton { background: %1; color: %4; border: 1px solid %5; border-radius: 10px; }"
        u"QPushButton:hover { background: %2; }"
        u"QPushButton:pressed { background: %5; }"
        u"QPushButton[calcRole=\"operator\"] { color: %6; }"
        u"QPushButton[calcRole=\"function\"] { color: %7; }"
        u"QPushButton[calcRole=\"equals\"] { background: %6; color: white; border: none; }"
        u"QPushButton[calcRole=\"equals\"]:pressed { background: %8; }"_s.arg(
            rgba(theme::card()), rgba(theme::page()), rgba(theme::textMuted()), keyCss,
            rgba(theme::border()), rgba(theme::primary()), rgba(theme::danger()),
            rgba(theme::primary().darker(115))));

    refresh();
}

// Defined here, where State is complete, as the unique_ptr needs it to delete the state.
CalcButton::~CalcButton() = default;

QString CalcButton::displayText() const
{
    return m_state->entry;
}

QString CalcButton::expressionText() const
{
    return m_state->expression;
}

void CalcButton::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void CalcButton::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Both the cut of the expression and the size of the result depend on the width.
    refresh();
}

void CalcButton::keyPressEvent(QKeyEvent* event)
{
    const QChar key = keyFor(*event);
    if (key.isNull()) {
        // Escape and the rest go to the window holding the panel.
        QFrame::keyPressEvent(event);
        return;
    }
    onKeyPressed(key);
    event->accept();
}

void CalcButton::onKeyPressed(QChar key)
{
    m_state->press(key);
    refresh();
}

void CalcButton::refresh()
{
    // The width can be smaller than the margins, hence the floor at zero. Cutting on the left
    // keeps the latest operations in sight.
    const int available = qMax(0, width() - 2 * (kPanelMargin + kScreenPadding));
    m_expression->setText(QFontMetrics(m_expression->font())
                              .elidedText(m_state->expression, Qt::ElideLeft, available));
    m_display->setText(m_state->entry);
    fitDisplay();
}

void CalcButton::fitDisplay()
{
    const int available = width() - 2 * (kPanelMargin + kScreenPadding);
    // Starts from the largest size each time, so the text grows back once it is shorter. It goes
    // down by 2 from 34 to 14 and stays there, even if the text is still too wide.
    int pixels = kMaxDisplayPixels;
    while (pixels > kMinDisplayPixels &&
           QFontMetrics(displayFont(pixels)).horizontalAdvance(m_state->entry) > available)
        pixels -= 2;
    m_display->setFont(displayFont(pixels));
}

// The pointer returned is good only until the pop-up closes, since the dialog then deletes itself.
// Without a parent the height comes from the primary screen and the dialog is not moved.
QDialog* showCalculator(QWidget* parent)
{
    QWidget* window = parent ? parent->window() : nullptr;
    auto* dialog = new QDialog(window, Qt::Popup);
    dialog->setObjectName(u"calculatorDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new CalcButton(dialog);
    layout->addWidget(panel);

    int windowHeight = 0;
    if (window)
        windowHeight = window->height();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        windowHeight = screen->availableGeometry().height();
    // Half the window, but never so short that the keys cannot be read.
    const int height = qMax(windowHeight / 2, panel->minimumSizeHint().height());
    dialog->setFixedSize(300, height);
    // Centres the pop-up by taking off half its size; 150 is half the fixed width of 300 and has
    // to follow it.
    if (window)
        dialog->move(window->mapToGlobal(window->rect().center()) - QPoint(150, height / 2));
    dialog->show();
    return dialog;
}

} // namespace tq
