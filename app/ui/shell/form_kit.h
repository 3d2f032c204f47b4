#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tq {

// Checks a field's text: the French message to show under the field, or "" when it passes.
using Validator = std::function<QString(const QString&)>;

namespace validators {

// What counts as an empty field. Most checks also take the text "null", the text form of an
// absent stored value, for empty.
enum class Empty { NoText, NoTextOrNull };

bool isEmpty(const QString& text, Empty rule);

// Refuses an empty text with `message`; blanks are text.
Validator required(const QString& message, Empty rule = Empty::NoTextOrNull);
// Refuses an empty text with `emptyMessage`, then a text without "@" with `invalidMessage`.
// "null" has no "@" and is refused as invalid.
Validator email(const QString& emptyMessage, const QString& invalidMessage);
// Refuses an empty text with `emptyMessage`, then one of fewer than `length` UTF-16 code units
// with `shortMessage`. "null" is four characters like any other (a password may be "null").
Validator minLength(int length, const QString& emptyMessage, const QString& shortMessage);
// Optional amount: an empty or "null" text passes; any other text must be an amount as a user
// types it (Money's typed grammar), else `message`.
Validator amount(const QString& message);
// The same for a whole number.
Validator wholeNumber(const QString& message);
// Refuses, with `message`, a text whose duplicate key is among `keys`.
Validator unique(const QStringList& keys, const QString& message);
// Runs `checks` in order and answers the first message.
Validator firstOf(QList<Validator> checks);

} // namespace validators

// One field of a form: its label above, a one-line or multi-line editor whose hint is the
// placeholder, and an error line below that shows only after a failed check and goes as soon
// as the user edits the text.
class FormField final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Text, Email, Phone, Password, MultiLine };

    FormField(const QString& label, const QString& hint, Kind kind = Kind::Text,
              QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString text() const;
    // Sets the text without counting as an edit: a shown message stays.
    void setText(const QString& text);
    void setValidator(Validator validator);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // Only the digits 0 to 9 can be typed (one-line fields).
    void setDigitsOnly(bool digitsOnly);

    // Runs the validator and shows its message, or hides the line when it passes. A field
    // without a validator accepts anything.
    QString check();
    QString error() const { return m_error; }
    void clearError();
    void focusEditor();

    QLabel* label() const { return m_label; }
    QWidget* editor() const;
    QLineEdit* lineEdit() const { return m_line; }       // null for a multi-line field
    QPlainTextEdit* textEdit() const { return m_multi; } // null for a one-line field

Q_SIGNALS:
    // Every change of the text, typed or set.
    void textChanged(const QString& text);

private:
    void showError(const QString& message);
    void onUserEdit();

    Kind m_kind;
    QLabel* m_label;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QLabel* m_errorLine;
    Validator m_validator;
    QString m_error;
    bool m_settingText = false;
};

// The fields a form checks on submit.
class Form final {
    Q_DISABLE_COPY_MOVE(Form)

public:
    Form() = default;
    Form(std::initializer_list<FormField*> fields);

    void add(FormField* field);
    // Checks every field that is not hidden (a hidden field keeps its text unchecked), shows
    // every message at once and puts the focus into the first failing field. True when all
    // pass.
    bool validate();
    void clearErrors();

private:
    QList<QPointer<FormField>> m_fields;
};

// A labelled drop-down list `height` high (the forms use 55 or 60) with a hint shown while
// nothing is chosen. A value that is not among the items, such as a stored category the list
// no longer offers, shows nothing chosen and stays the value until the user picks an item.
class DropDown final : public QWidget {
    Q_OBJECT

public:
    DropDown(const QString& label, const QString& hint, int height, QWidget* parent = nullptr);

    // Keeps the value, chosen again when the new items hold it.
    void setItems(const QStringList& items);
    QStringList items() const;
    void setValue(const QString& value);
    QString value() const { return m_value; }
    // -1 while nothing is chosen.
    int currentIndex() const;

    QLabel* label() const { return m_label; }
    QComboBox* comboBox() const { return m_combo; }

Q_SIGNALS:
    // The user chose an item.
    void valueChanged(const QString& value);

private:
    void select();

    QLabel* m_label;
    QComboBox* m_combo;
    QString m_value;
    bool m_selecting = false;
};

} // namespace tq
