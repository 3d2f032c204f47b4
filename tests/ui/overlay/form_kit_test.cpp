/*
 * Exercises the form building blocks (validators, single fields, a whole form, the drop-down and
 * Enter in a dialog) through their public calls and simulated key presses. Table-driven tests pair
 * a data slot, which fills named columns, with a body that fetches them by the same names. An
 * empty string stands for "no message" throughout, both in what a validator returns and in what a
 * field shows. The widget tests build their fields on the spot, act on them, and then compare the
 * stored text with the message the user would see. Where focus or typing matters, the window is
 * shown and waited for first.
 */
#include "ui/shell/form_kit.h"

#include "core/text.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace tq;

// QTest keeps table cells by meta-type, so these two types must be known to it before they can
// serve as columns.
Q_DECLARE_METATYPE(tq::Validator)
Q_DECLARE_METATYPE(tq::FormField::Kind)

namespace {

// The validator table and the form test compare against these same four strings, so a change of
// wording stays in one place.
const QString kEmailEmpty = u"L'e-mail ne peut pas être vide"_s;
const QString kEmailInvalid = u"Veuillez entrer un email valide"_s;
const QString kPasswordEmpty = u"Le mot de passe ne peut pas être vide"_s;
const QString kPasswordShort = u"Veuillez entrer un mot de passe plus grand"_s;

// The message line under a field as the user sees it: "" when none shows.
QString shownError(const FormField& field)
{
    // The search goes through the whole subtree of the field and skips its own caption, so the
    // first other visible label counts as the message. A field that gained a second visible label
    // would confuse this helper.
    const QList<QLabel*> labels = field.findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        // isVisibleTo() asks whether the label would show if the field did, so the answer does not
        // depend on the field's window being on screen.
        if (label != field.label() && label->isVisibleTo(&field))
            return label->text();
    }
    // No visible label gives a null string, which compares equal to an empty one.
    return {};
}

} // namespace

// Runs each private slot as a test. A slot named like another plus "_data" is not a test itself:
// QTest calls it first and then runs its partner once for each row, so the two names must be
// changed together.
class FormKitTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validators_data();
    void validators();
    void formChecksOnlyOnSubmit_data();
    void formChecksOnlyOnSubmit();
    void hiddenFieldIsNotChecked();
    void messageGoesWhenTheUserEdits_data();
    void messageGoesWhenTheUserEdits();
    void digitsOnlyField();
    void dropDownValue_data();
    void dropDownValue();
    void dropDownItemsArriveAfterTheValue();
    void enterInADialogPressesItsConfirmButton_data();
    void enterInADialogPressesItsConfirmButton();
};

void FormKitTest::validators_data()
{
    using namespace validators;
    // The names and types given here must match the QFETCH and QTEST calls in validators(); a
    // mismatch shows only when the test runs.
    QTest::addColumn<Validator>("validator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString nameRequired = u"Le nom du client est requis"_s;
    const Validator name = required(nameRequired);
    QTest::newRow("required: no text") << name << QString() << nameRequired;
    // The text "null" is treated as missing by default. The match is exact: "Null" two rows
    // further down is ordinary text, and so is a single blank.
    QTest::newRow("required: null counts as empty") << name << u"null"_s << nameRequired;
    QTest::newRow("required: a blank is text") << name << u" "_s << QString();
    QTest::newRow("required: Null in capitals is text") << name << u"Null"_s << QString();
    // Empty::NoText narrows the check to a string without characters, so the same "null" that
    // failed above now passes.
    QTest::newRow("required, no text only: null is text")
        << required(nameRequired, Empty::NoText) << u"null"_s << QString();

    const Validator mail = email(kEmailEmpty, kEmailInvalid);
    QTest::newRow("email: no text") << mail << QString() << kEmailEmpty;
    QTest::newRow("email: no @") << mail << u"caisse.boutique.ci"_s << kEmailInvalid;
    // Here "null" gets the "invalid" message, not the "empty" one: for this validator it is plain
    // text that fails for want of an @.
    QTest::newRow("email: null has no @") << mail << u"null"_s << kEmailInvalid;
    // The check asks for no more than an @; this row pins that leniency, so a stricter pattern
    // would fail here.
    QTest::newRow("email: @ alone passes") << mail << u"@"_s << QString();
    QTest::newRow("email: address") << mail << u"caisse@boutique.ci"_s << QString();

    const Validator password = minLength(4, kPasswordEmpty, kPasswordShort);
    QTest::newRow("password: no text") << password << QString() << kPasswordEmpty;
    QTest::newRow("password: three characters") << password << u"abc"_s << kPasswordShort;
    QTest::newRow("password: four characters") << password << u"abcd"_s << QString();
    QTest::newRow("password: null is four characters") << password << u"null"_s << QString();
    // Length is counted in UTF-16 units, where this emoji takes two: "ab" plus the emoji is 2 + 2
    // = 4 and passes, while "a" plus the emoji is 1 + 2 = 3 and is too short.
    QTest::newRow("password: an emoji counts two units") << password << u"ab😀"_s << QString();
    QTest::newRow("password: one letter and an emoji are short")
        << password << u"a😀"_s << kPasswordShort;

    const QString priceMessage = u"Entrez le prix en nombre."_s;
    const Validator price = amount(priceMessage);
    // An amount check accepts missing text, both empty and "null", so a mandatory price needs a
    // required() check beside it. A blank alone is not missing and is refused.
    QTest::newRow("amount: no text passes") << price << QString() << QString();
    QTest::newRow("amount: null passes") << price << u"null"_s << QString();
    QTest::newRow("amount: decimal comma") << price << u"1250,50"_s << QString();
    // U+202F is the narrow no-break space used to group digits in French; "12 500" written with it
    // must be read as one number.
    QTest::newRow("amount: groups of three with U+202F") << price << u"12\u202F500"_s << QString();
    QTest::newRow("amount: letters") << price << u"12abc"_s << priceMessage;
    // Two decimals pass in "1250,50", three do not, so "1.255" is refused and is not taken as 1255
    // with a grouping dot.
    QTest::newRow("amount: three decimals") << price << u"1.255"_s << priceMessage;
    QTest::newRow("amount: exponent") << price << u"1e3"_s << priceMessage;
    QTest::newRow("amount: a blank alone") << price << u" "_s << priceMessage;

    const QString wholeMessage = u"Entrez la garantie en nombre."_s;
    const Validator whole = wholeNumber(wholeMessage);
    QTest::newRow("whole: digits") << whole << u"12"_s << QString();
    QTest::newRow("whole: fraction") << whole << u"1.5"_s << wholeMessage;
    QTest::newRow("whole: no text passes") << whole << QString() << QString();

    const QString exists = u"Le nom de marque existe déjà."_s;
    // The set holds keys made by text::duplicateKey, not raw names. That is why "COCA  COLA", with
    // other case and a doubled space, collides with "Coca Cola".
    const Validator brand = unique({text::duplicateKey(u"Coca Cola"_s)}, exists);
    QTest::newRow("unique: same key in other case and spacing")
        << brand << u"COCA  COLA"_s << exists;
    QTest::newRow("unique: other name") << brand << u"Fanta"_s << QString();

    // Both checks are given in order. No text stops at required(), so its message is the answer;
    // "coca cola" passes required() and is then caught by the uniqueness check.
    QTest::newRow("first of: the first failing check answers")
        << firstOf({required(nameRequired), brand}) << QString() << nameRequired;
    QTest::newRow("first of: a later check answers")
        << firstOf({required(nameRequired), brand}) << u"coca cola"_s << exists;
}

void FormKitTest::validators()
{
    QFETCH(Validator, validator);
    QFETCH(QString, text);
    // Compares the returned message with the "expected" column of the current row; an empty result
    // means that the text was accepted.
    QTEST(validator(text), "expected");
}

void FormKitTest::formChecksOnlyOnSubmit_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");
    QTest::addColumn<bool>("valid");

    // Both messages must appear in one pass: validation does not stop at the first failing field,
    // although only that one gets the focus.
    QTest::newRow("both empty: both messages, focus on the first")
        << QString() << QString() << kEmailEmpty << kPasswordEmpty << false;
    QTest::newRow("only the password fails: focus on it")
        << u"caisse@boutique.ci"_s << u"abc"_s << QString() << kPasswordShort << false;
    QTest::newRow("all pass") << u"caisse@boutique.ci"_s << u"secret"_s << QString() << QString()
                              << true;
}

void FormKitTest::formChecksOnlyOnSubmit()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);
    QFETCH(bool, valid);

    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    // The fields are made without a parent; adding them to the layout hands them to the page,
    // which deletes them.
    auto* emailField =
        new FormField(u"E-mail"_s, u"Entrez votre adresse email"_s, FormField::Kind::Email);
    auto* passwordField =
        new FormField(u"Mot de passe"_s, u"Tapez votre mot de passe"_s, FormField::Kind::Password);
    // This field has no validator, so it must never show a message, whatever the other two hold.
    auto* noteField = new FormField(u"Note"_s, QString(), FormField::Kind::MultiLine);
    layout->addWidget(emailField);
    layout->addWidget(passwordField);
    layout->addWidget(noteField);
    emailField->setValidator(validators::email(kEmailEmpty, kEmailInvalid));
    passwordField->setValidator(validators::minLength(4, kPasswordEmpty, kPasswordShort));
    // The order in the list decides which failing field is first and so gets the focus. The form
    // is declared after the page and is therefore destroyed before the fields it refers to.
    Form form{emailField, passwordField, noteField};
    page.show();
    // Exposure alone is not enough here: QApplication::focusWidget() reports a widget only while a
    // window of the application is active.
    QVERIFY(QTest::qWaitForWindowActive(&page));

    emailField->setText(email);
    passwordField->setText(password);
    // The text is already in place, and in two rows it is wrong, yet nothing may show before
    // validate() is called.
    QCOMPARE(shownError(*emailField), QString());
    QCOMPARE(shownError(*passwordField), QString());

    // Puts the focus on a field that cannot fail, so a later focus on the email or password editor
    // can only come from validate().
    noteField->focusEditor(); // where the user left the cursor
    QCOMPARE(form.validate(), valid);
    QCOMPARE(shownError(*emailField), emailError);
    QCOMPARE(shownError(*passwordField), passwordError);
    QCOMPARE(emailField->error(), emailError);
    QCOMPARE(shownError(*noteField), QString());
    // With both fields empty the email editor must have the focus; with "abc" as the password and
    // a good address it is the password editor. The row that passes makes no claim about focus.
    if (!emailError.isEmpty())
        QCOMPARE(QApplication::focusWidget(), emailField->editor());
    else if (!passwordError.isEmpty())
        QCOMPARE(QApplication::focusWidget(), passwordField->editor());
}

void FormKitTest::hiddenFieldIsNotChecked()
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* shown = new FormField(u"Taille"_s, QString());
    auto* line = new QWidget;
    // The field is a child of the line, not of the page's layout, so hiding the line hides the
    // field through its parent.
    auto* hidden = new FormField(u"Couleur"_s, QString(), FormField::Kind::Text, line);
    layout->addWidget(shown);
    layout->addWidget(line);
    const QString message = u"Le champ est requis"_s;
    shown->setValidator(validators::required(message));
    hidden->setValidator(validators::required(message));
    // required() counts "null" as empty by default, so this field would fail if it were checked.
    hidden->setText(u"null"_s);
    line->hide(); // the line of two fields the form does not show

    Form form{shown, hidden};
    // The visible field gets valid text, which leaves the hidden one as the only possible cause of
    // a failed validation.
    shown->setText(u"M"_s);
    QVERIFY(form.validate());
    QCOMPARE(hidden->error(), QString());
    // Skipping the check must not alter the stored text either.
    QCOMPARE(hidden->text(), u"null"_s);
}

void FormKitTest::messageGoesWhenTheUserEdits_data()
{
    // "typed" chooses how the text arrives, and "cleared" says whether the message should be gone
    // afterwards.
    QTest::addColumn<FormField::Kind>("kind");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("typing in a one-line field") << FormField::Kind::Text << true << true;
    QTest::newRow("typing in a multi-line field") << FormField::Kind::MultiLine << true << true;
    QTest::newRow("text set by the form keeps the message")
        << FormField::Kind::Text << false << false;
    QTest::newRow("text set in a multi-line field keeps the message")
        << FormField::Kind::MultiLine << false << false;
}

void FormKitTest::messageGoesWhenTheUserEdits()
{
    QFETCH(FormField::Kind, kind);
    QFETCH(bool, typed);
    QFETCH(bool, cleared);

    const QString message = u"Le nom de l'entreprise ne peut pas être vide"_s;
    FormField field(u"Nom de l'entreprise"_s, u"Entrez le nom de votre entreprise"_s, kind);
    // The field starts without text, so the first check() fails and puts up the message that the
    // rest of the test watches.
    field.setValidator(validators::required(message, validators::Empty::NoText));
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QCOMPARE(field.check(), message);
    QCOMPARE(shownError(field), message);

    // Key events take the path of a real edit, while setText() is the program's own change. Both
    // end with "B" in the field, so only the route can explain a different outcome.
    if (typed)
        QTest::keyClicks(field.editor(), u"B"_s);
    else
        field.setText(u"B"_s);
    QCOMPARE(field.text(), u"B"_s);
    QCOMPARE(shownError(field), cleared ? QString() : message);
}

void FormKitTest::digitsOnlyField()
{
    FormField field(u"Solde d'ouverture de la boutique"_s, u"Saisissez votre montant"_s);
    field.setDigitsOnly(true);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // Letters, the blank, the dot and the minus sign are dropped one by one and the digits around
    // them are kept: 12, 5, 0 and 3 join to "12503".
    QTest::keyClicks(field.editor(), u"12a5 0.-3"_s);
    QCOMPARE(field.text(), u"12503"_s);
}

void FormKitTest::dropDownValue_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");

    const QStringList categories = {u"Catégorie d'entreprise"_s, u"Chaussures"_s, u"Boutiques"_s};
    QTest::newRow("stored value among the items") << categories << u"Boutiques"_s << 2;
    // Index -1 means that no item is selected. The stored value is kept all the same, as the
    // value() check in the test body shows.
    QTest::newRow("stored value outside the list shows nothing")
        << categories << u"Pharmacie"_s << -1;
    QTest::newRow("other case is another value") << categories << u"boutiques"_s << -1;
    // An empty stored value must not fall back to the first item, "Langue", at index 0.
    QTest::newRow("empty stored language shows the hint")
        << QStringList{u"Langue"_s, u"Français"_s} << QString() << -1;
}

void FormKitTest::dropDownValue()
{
    QFETCH(QStringList, items);
    QFETCH(QString, stored);
    QFETCH(int, index);

    DropDown dropDown(u"Catégorie Business"_s, u"Catégorie d'entreprise"_s, 60);
    dropDown.setItems(items);
    dropDown.setValue(stored);
    QCOMPARE(dropDown.currentIndex(), index);
    // A value missing from the list, such as "Pharmacie", still comes back unchanged, so loading
    // and saving a record does not lose it.
    QCOMPARE(dropDown.value(), stored);

    // A choice of the user replaces the stored value.
    QSignalSpy changes(&dropDown, &DropDown::valueChanged);
    // Stands for the user's choice. No row starts at index 1, so this is a real change and the
    // signal must come.
    dropDown.comboBox()->setCurrentIndex(1);
    QCOMPARE(dropDown.value(), items.at(1));
    QVERIFY(!changes.isEmpty());
    // The first signal after the choice must already carry the new value; the spy was attached
    // after setValue(), so nothing earlier is counted.
    QCOMPARE(changes.takeFirst().at(0).toString(), items.at(1));
}

void FormKitTest::dropDownItemsArriveAfterTheValue()
{
    DropDown dropDown(u"Marque"_s, u"Marque de produit"_s, 55);
    // The value may come before the items. It is remembered and matched again on each setItems():
    // -1 with no items, 1 once "Samsung" is listed, and -1 when it is gone, with the value itself
    // kept.
    dropDown.setValue(u"Samsung"_s);
    QCOMPARE(dropDown.currentIndex(), -1);
    dropDown.setItems({u"Apple"_s, u"Samsung"_s});
    QCOMPARE(dropDown.currentIndex(), 1);
    dropDown.setItems({u"Apple"_s});
    QCOMPARE(dropDown.currentIndex(), -1);
    QCOMPARE(dropDown.value(), u"Samsung"_s);
}

void FormKitTest::enterInADialogPressesItsConfirmButton_data()
{
    QTest::addColumn<QString>("in");   // where Enter is pressed
    QTest::addColumn<bool>("enabled"); // the confirm button
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<int>("cancelled");

    QTest::newRow("one-line field") << u"name"_s << true << 1 << 0;
    QTest::newRow("second one-line field") << u"phone"_s << true << 1 << 0;
    // Enter belongs to the text in a multi-line field, so neither button may be pressed.
    QTest::newRow("multi-line field: a new line") << u"address"_s << true << 0 << 0;
    QTest::newRow("confirm disabled while it works") << u"name"_s << false << 0 << 0;
    // A focused button goes before the confirm button: Enter on "Annuler" cancels and must not
    // save as well.
    QTest::newRow("the focused cancel button takes it") << u"cancel"_s << true << 0 << 1;
}

void FormKitTest::enterInADialogPressesItsConfirmButton()
{
    QFETCH(QString, in);
    QFETCH(bool, enabled);
    QFETCH(int, confirmed);
    QFETCH(int, cancelled);

    QDialog dialog;
    auto* name = new FormField(u"Nom"_s, u"Nom"_s);
    auto* phone = new FormField(u"Téléphone"_s, u"Téléphone"_s, FormField::Kind::Phone);
    auto* address = new FormField(u"Adresse"_s, u"Adresse"_s, FormField::Kind::MultiLine);
    // "Annuler" comes first, as in the forms: it must not become the default.
    auto* cancel = new QPushButton(u"Annuler"_s);
    auto* save = new QPushButton(u"Enregistrer"_s);
    auto* layout = new QVBoxLayout(&dialog);
    for (FormField* field : {name, phone, address})
        layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // Makes "Enregistrer" the button that Enter presses, although "Annuler" was added to the
    // dialog before it.
    confirmOnEnter(&dialog, save);
    // The button is disabled after the call above, so its state at the moment Enter is pressed
    // must count, not the one at set-up.
    save->setEnabled(enabled);
    int saves = 0;
    int cancels = 0;
    connect(save, &QPushButton::clicked, this, [&saves] { ++saves; });
    connect(cancel, &QPushButton::clicked, this, [&cancels] { ++cancels; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The column holds a word because the widgets do not exist yet when the table is filled; a
    // word other than the three field names means the cancel button.
    QWidget* target = in == u"name"_s      ? name->editor()
                      : in == u"phone"_s   ? phone->editor()
                      : in == u"address"_s ? address->editor()
                                           : static_cast<QWidget*>(cancel);
    target->setFocus();
    // The letters go first so that Enter follows an edit; on the cancel button they do nothing,
    // since letters do not click it.
    QTest::keyClicks(target, u"Awa"_s);
    QTest::keyClick(target, Qt::Key_Return);

    // Counts are compared, not flags, so one Enter that pressed a button twice would fail too.
    QCOMPARE(saves, confirmed);
    QCOMPARE(cancels, cancelled);
}

// Supplies main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(FormKitTest)
#include "form_kit_test.moc"
