/*
 * The building blocks of the forms: validators are closures that answer a message or an empty
 * string, a field runs its validator and shows the answer, and a form runs its fields together on
 * submit. The drop-down stands apart from the validators and keeps its value separately from the
 * list's index. Field and drop-down both raise a flag while code changes their content, because
 * the Qt signals they listen to fire for code and user alike. The two functions at the end tie the
 * Enter key to a button.
 */
#include "ui/shell/form_kit.h"

#include "core/money.h"
#include "core/text.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace tq {

namespace validators {

bool isEmpty(const QString& text, Empty rule)
{
    return rule == Empty::NoText ? text.isEmpty() : text::isEmptyOrNull(text);
}

Validator required(const QString& message, Empty rule)
{
    return [message, rule](const QString& text) {
        return isEmpty(text, rule) ? message : QString();
    };
}

Validator email(const QString& emptyMessage, const QString& invalidMessage)
{
    return [emptyMessage, invalidMessage](const QString& text) {
        if (text.isEmpty())
            return emptyMessage;
        return text.contains(u'@') ? QString() : invalidMessage;
    };
}

Validator minLength(int length, const QString& emptyMessage, const QString& shortMessage)
{
    return [length, emptyMessage, shortMessage](const QString& text) {
        // The empty test comes first so that an empty text gets its own message. With `length` 6,
        // "abc" counts 3 and is short, while "abcdef" passes.
        if (text.isEmpty())
            return emptyMessage;
        return text.size() < length ? shortMessage : QString();
    };
}

Validator amount(const QString& message)
{
    return [message](const QString& text) {
        if (text::isEmptyOrNull(text))
            return QString();
        return Money::parse(text, Money::Grammar::Typed) ? QString() : message;
    };
}

Validator wholeNumber(const QString& message)
{
    return [message](const QString& text) {
        if (text::isEmptyOrNull(text))
            return QString();
        return text::parseTypedWhole(text) ? QString() : message;
    };
}

// Only the typed text is turned into its duplicate key here, so `keys` must already hold keys in
// that form, not raw texts.
Validator unique(const QStringList& keys, const QString& message)
{
    return [keys, message](const QString& text) {
        return keys.contains(text::duplicateKey(text)) ? message : QString();
    };
}

Validator firstOf(QList<Validator> checks)
{
    return [checks = std::move(checks)](const QString& text) {
        for (const Validator& check : checks) {
            // Calling an empty std::function throws, so unset checks are passed over. With no
            // checks left, every text passes.
            if (!check)
                continue;
            QString message = check(text);
            if (!message.isEmpty())
                return message;
        }
        return QString();
    };
}

} // namespace validators

namespace {

constexpr int kEditorHeight = 46;
constexpr int kMultiLineHeight = 110;

// Writes #AARRGGBB, so a translucent colour keeps its alpha in a style sheet; the default name
// format drops it.
QString css(const QColor& colour)
{
    return colour.name(QColor::HexArgb);
}

QFont labelFont()
{
    QFont font = theme::kTextStyle();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont editorFont()
{
    QFont font = theme::kTextStyle();
    font.setPixelSize(15);
    return font;
}

// The application's style sheet draws the editors; a field adds its failed and read-only
// states.
QString fieldSheet()
{
    // `invalid` is a dynamic property set by showError(); `readOnly` is the editor's own. A change
    // of either shows only after repolish().
    return uR"(
        QLineEdit[invalid="true"], QPlainTextEdit[invalid="true"] { border: 1px solid %1; }
        QPlainTextEdit[readOnly="true"] { background: %2; color: %3; }
    )"_s.arg(css(theme::danger()), css(theme::page()), css(theme::textMuted()));
}

// Style sheets read a widget's properties when it is polished.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Hidden by itself or by a container below its window; the window's own state does not count,
// so that a form can be checked before it is shown.
bool isHiddenInForm(const QWidget* field)
{
    for (const QWidget* widget = field; widget && !widget->isWindow();
         widget = widget->parentWidget()) {
        if (widget->isHidden())
            return true;
    }
    return false;
}

QLabel* makeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(labelFont());
    label->setStyleSheet(u"color: %1;"_s.arg(css(theme::textDark())));
    // A hidden label takes no room in the layout, so a field without a label starts at its editor.
    label->setVisible(!text.isEmpty());
    return label;
}

} // namespace

// Exactly one of `m_line` and `m_multi` is created here and stays for the field's life; the other
// remains null. The other methods choose their branch by that, not by `m_kind`, so a new kind must
// also create one of the two.
FormField::FormField(const QString& label, const QString& hint, Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_label(makeLabel(label, this))
    , m_errorLine(plaintext::label(QString(), this))
{
    setStyleSheet(fieldSheet());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);

    if (kind == Kind::MultiLine) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setPlaceholderText(hint);
        m_multi->setFont(editorFont());
        // Tab moves on to the next field instead of typing a tab character.
        m_multi->setTabChangesFocus(true);
        m_multi->setMinimumHeight(kMultiLineHeight);
        layout->addWidget(m_multi);
        // QPlainTextEdit has no signal for typing alone, so `m_settingText` tells a set text from
        // an edit. QLineEdit has textEdited for that, which is why the one-line branch needs no
        // flag.
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_settingText)
                onUserEdit();
            Q_EMIT textChanged(m_multi->toPlainText());
        });
    } else {
        m_line = new QLineEdit(this);
        m_line->setPlaceholderText(hint);
        m_line->setFont(editorFont());
        m_line->setMinimumHeight(kEditorHeight);
        switch (kind) {
        case Kind::Email:
            m_line->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
            break;
        case Kind::Phone:
            m_line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            break;
        case Kind::Password:
            m_line->setEchoMode(QLineEdit::Password);
            m_line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                        Qt::ImhNoPredictiveText);
            break;
        default:
            break;
        }
        layout->addWidget(m_line);
        connect(m_line, &QLineEdit::textEdited, this, &FormField::onUserEdit);
        connect(m_line, &QLineEdit::textChanged, this, &FormField::textChanged);
    }

    QFont errorFont = theme::kTextStyle();
    errorFont.setPixelSize(12);
    m_errorLine->setFont(errorFont);
    m_errorLine->setWordWrap(true);
    m_errorLine->setStyleSheet(u"color: %1;"_s.arg(css(theme::danger())));
    m_errorLine->hide();
    layout->addWidget(m_errorLine);
    // A one-line field keeps its label and editor at the top of a taller cell, so that two
    // fields side by side stay in line while one of them shows its message.
    if (!m_multi)
        layout->addStretch(1);
    setFocusProxy(editor());
}

QString FormField::text() const
{
    return m_multi ? m_multi->toPlainText() : m_line->text();
}

void FormField::setText(const QString& text)
{
    // The editor emits textChanged inside the set call, so the flag must be up before it and come
    // down only after it.
    m_settingText = true;
    if (m_multi)
        m_multi->setPlainText(text);
    else
        m_line->setText(text);
    m_settingText = false;
}

void FormField::setValidator(Validator validator)
{
    m_validator = std::move(validator);
}

void FormField::setReadOnly(bool readOnly)
{
    if (m_multi)
        m_multi->setReadOnly(readOnly);
    else
        m_line->setReadOnly(readOnly);
    // The style sheet has a read-only rule for the multi-line editor, and the new state is drawn
    // only after a polish.
    repolish(editor());
}

bool FormField::isReadOnly() const
{
    return m_multi ? m_multi->isReadOnly() : m_line->isReadOnly();
}

void FormField::setDigitsOnly(bool digitsOnly)
{
    if (!m_line)
        return;
    if (digitsOnly) {
        // The validator matches the whole text, so the "a" of "12a" cannot be typed. The `*` lets
        // the field be emptied again. The line edit owns the validator.
        m_line->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_line));
    } else {
        m_line->setValidator(nullptr);
    }
}

QString FormField::check()
{
    // With no validator the message is empty, which also takes away a message shown earlier.
    showError(m_validator ? m_validator(text()) : QString());
    return m_error;
}

void FormField::clearError()
{
    showError({});
}

void FormField::focusEditor()
{
    editor()->setFocus(Qt::OtherFocusReason);
}

QWidget* FormField::editor() const
{
    if (m_multi)
        return m_multi;
    return m_line;
}

// The only place that changes the error state: the stored message, the line below and the editor's
// red border move together here. An empty message clears all three. The property must be set
// before the polish, which reads it.
void FormField::showError(const QString& message)
{
    m_error = message;
    m_errorLine->setText(message);
    m_errorLine->setVisible(!message.isEmpty());
    editor()->setProperty("invalid", !message.isEmpty());
    repolish(editor());
}

void FormField::onUserEdit()
{
    // Without a message there is nothing to clear, which spares a polish on every keystroke.
    if (!m_error.isEmpty())
        clearError();
}

Form::Form(std::initializer_list<FormField*> fields)
{
    for (FormField* field : fields)
        add(field);
}

void Form::add(FormField* field)
{
    // Held as a QPointer: the form does not own its fields, and one that is destroyed turns null
    // and is skipped by the loops below.
    m_fields.append(field);
}

bool Form::validate()
{
    FormField* firstFailing = nullptr;
    for (const QPointer<FormField>& field : std::as_const(m_fields)) {
        if (!field)
            continue;
        if (isHiddenInForm(field)) {
            // A message left from an earlier check would otherwise still stand there when the
            // field is shown again.
            field->clearError();
            continue;
        }
        // check() must stay on the left of the `&&`: it then runs for every visible field and each
        // shows its message. With the operands swapped, the fields after the first failure would
        // not be checked.
        if (!field->check().isEmpty() && !firstFailing)
            firstFailing = field;
    }
    if (firstFailing)
        firstFailing->focusEditor();
    return !firstFailing;
}

void Form::clearErrors()
{
    for (const QPointer<FormField>& field : std::as_const(m_fields)) {
        if (field)
            field->clearError();
    }
}

DropDown::DropDown(const QString& label, const QString& hint, int height, QWidget* parent)
    : QWidget(parent)
    , m_label(makeLabel(label, this))
    , m_combo(new QComboBox(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    m_combo->setFixedHeight(height);
    m_combo->setFont(editorFont());
    m_combo->setPlaceholderText(hint);
    // The width hint comes from the 8 characters set below, not from the longest item, so a long
    // item cannot widen the form.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    layout->addWidget(m_combo);
    setFocusProxy(m_combo);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Changes made by setItems() and select() arrive here too. Letting them through would
        // overwrite `m_value` and report a choice the user never made.
        if (m_selecting || index < 0)
            return;
        m_value = m_combo->itemText(index);
        Q_EMIT valueChanged(m_value);
    });
}

void DropDown::setItems(const QStringList& items)
{
    // Clearing and refilling can move the index by themselves; the flag keeps `m_value` intact so
    // that select() can look it up in the new items.
    m_selecting = true;
    m_combo->clear();
    m_combo->addItems(items);
    m_selecting = false;
    select();
}

QStringList DropDown::items() const
{
    QStringList items;
    items.reserve(m_combo->count());
    for (int i = 0; i < m_combo->count(); ++i)
        items.append(m_combo->itemText(i));
    return items;
}

void DropDown::setValue(const QString& value)
{
    m_value = value;
    select();
}

int DropDown::currentIndex() const
{
    return m_combo->currentIndex();
}

void DropDown::select()
{
    m_selecting = true;
    // findText() answers -1 for a value not in the list, and index -1 shows the hint. With value
    // "B", the items A and C give -1 while `m_value` stays "B"; a later list of A and B gives
    // index 1. Case counts, so "b" does not choose "B".
    m_combo->setCurrentIndex(m_combo->findText(m_value, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_selecting = false;
}

void pressOnEnter(FormField* field, QAbstractButton* button)
{
    QLineEdit* line = field->lineEdit();
    if (!line)
        return;
    // The button is the connection's context, so the connection ends when the button is destroyed
    // and the captured pointer is not used after that.
    QObject::connect(line, &QLineEdit::returnPressed, button, [button] {
        // click() ignores a disabled button by itself but would still press a hidden one.
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

void confirmOnEnter(QDialog* dialog, QPushButton* confirm)
{
    // The default is registered with the dialog found among the button's parents, so the button
    // must already be inside the dialog.
    Q_ASSERT(dialog->isAncestorOf(confirm));
    // The dialog presses its default button on an Enter that a one-line field lets through;
    // made the main default, no other button takes that place when the dialog shows.
    confirm->setAutoDefault(true);
    confirm->setDefault(true);
}

} // namespace tq
