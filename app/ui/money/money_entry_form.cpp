/*
 * Runs the page on which an expense or income is entered or changed; the four classes at the end
 * only fix the side, the mode and the object name. The constructor fills the boxes from the record
 * or from defaults, and the category choices follow the side's category provider. Saving validates
 * the boxes, gathers them into a MoneyEntry, stores it, reloads the side's entries and then closes
 * the page. Saving and adding a category are coroutines that may outlive the form, so after a wait
 * they reach it only through a QPointer.
 */
#include "ui/money/money_entry_form.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "routine/money_category_storing.h"
#include "routine/money_entry_storing.h"
#include "routine/routine_factory.h"
#include "ui/money/money_side.h"
#include "ui/product/product_form_parts.h"
#include "ui/shell/app_context.h"
#include "ui/shell/calendar_picker.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/overlay.h"
#include "ui/shell/payment_parts.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The page closes 100 ms after a save while the success message is asked to last 500 ms; the
// message goes to the application's overlay, not to the form.
constexpr int kSuccessMs = 500;
constexpr int kCloseAfterMs = 100;
constexpr int kDropDownHeight = 48;

// A stored value that an absent key reads as shows as an empty box.
QString shown(const QString& stored)
{
    // Only the exact text "null" is blanked. As entry() reads the boxes back, saving an edited
    // record whose note or reference was "null" writes an empty text instead.
    return stored == u"null"_s ? QString() : stored;
}

QPushButton* formButton(const QString& label, const QColor& colour)
{
    QPushButton* button = paymentparts::actionButton(label, colour);
    button->setFixedSize(150, 46);
    return button;
}

// The icon at the end of a drop-down that opens "Ajouter une catégorie".
QWidget* withIcon(QWidget* field, QToolButton*& icon)
{
    // The layout makes `field` a child of the new row, so the caller must place the returned row
    // in its grid, not the field. The button comes back through `icon` for the caller to connect.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(field, 1);
    icon = new QToolButton;
    icon->setObjectName(u"addCategoryIcon"_s);
    icon->setAutoRaise(true);
    icon->setCursor(Qt::PointingHandCursor);
    icon->setIcon(theme::icon(theme::Glyph::Add, theme::primary(), 20));
    icon->setFixedSize(36, 36);
    line->addWidget(icon, 0, Qt::AlignBottom);
    return row;
}

} // namespace

MoneyEntryForm::MoneyEntryForm(AppContext& app, MoneySide side, Mode mode,
                               std::optional<MoneyEntry> record, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_side(side)
    , m_mode(mode)
    , m_record(record.value_or(MoneyEntry{}))
{
    const MoneyTexts& texts = moneyTexts(side);
    const bool editing = mode == Mode::Edit;
    m_dateBox = new DateBox(texts.dateLabel, texts.dateHint);
    m_category = new DropDown(u"Catégorie"_s, QString(), kDropDownHeight);
    m_party = new FormField(texts.partyLabel, u"Entrez le nom"_s);
    m_payment = new DropDown(u"Type de paiement"_s, QString(), kDropDownHeight);
    m_amount = new FormField(u"Montant"_s, u"Entrer le montant"_s);
    m_reference = new FormField(u"Numéro de réference"_s, u"Entrez le numéro de référence"_s);
    m_note = new FormField(u"Note"_s, editing ? u"Entrer une remarque"_s : texts.newNoteHint);
    m_cancel = formButton(u"Annuler"_s, theme::danger());
    m_cancel->setObjectName(u"cancelEntry"_s);
    m_save = formButton(u"Enregistrer"_s, theme::success());
    m_save->setObjectName(u"saveEntry"_s);
    m_party->setValidator(&MoneyEntryForm::partyRefusal);
    m_amount->setValidator(&MoneyEntryForm::amountRefusal);

    // An edit starts from the stored values, and m_date stays empty when the stored date cannot be
    // parsed. A new entry starts at the current moment and gets the storing object that save()
    // uses in that mode alone.
    if (editing) {
        const std::optional<StoreDate> read = parseStoreDate(m_record.date);
        m_date = read;
        m_storedDate = m_record.date;
        m_party->setText(shown(m_record.party));
        m_amount->setText(shown(m_record.amount));
        m_note->setText(shown(m_record.note));
        m_reference->setText(shown(m_record.referenceNo));
    } else {
        m_date = StoreDate{QDateTime::currentDateTime(), 0};
        m_storing = app.factory.moneyEntryStoring(side);
    }
    if (m_date) {
        // A day outside the calendar's days shows as it is; the calendar opens at the nearer end.
        const QDate day = m_date->moment.date();
        m_dateBox->setDay(CalendarPicker::clamped(day));
        m_dateBox->setShownText(dayText(day));
    } else {
        // Shown as stored, and written back so unless a day is picked.
        m_dateBox->setDay(CalendarPicker::clamped(QDate()));
        m_dateBox->setShownText(m_storedDate);
    }
    connect(m_dateBox, &DateBox::dayPicked, this, &MoneyEntryForm::pickDay);

    // A stored payment type outside the offered methods is added as a further choice, so opening
    // and saving an old record does not change it. An empty one is not added, and a new entry
    // takes the first method, so the list of methods must not be empty.
    QStringList payments = paymentparts::paymentMethods();
    const QString payment = editing ? shown(m_record.paymentType) : payments.first();
    if (!payment.isEmpty() && !payments.contains(payment))
        payments.append(payment);
    m_payment->setItems(payments);
    m_payment->setValue(payment);
    // Marked as chosen by hand because valueChanged is connected only below. Without the mark,
    // fillCategories() would replace the record's category with the first one offered; with it,
    // even an empty category is left alone.
    if (editing) {
        m_category->setValue(shown(m_record.category));
        m_categoryChosen = true;
    }
    connect(m_category, &DropDown::valueChanged, this, [this] { m_categoryChosen = true; });

    // The signal is connected before the watch is taken, so a change that follows from watching is
    // not missed. The direct call then shows whatever is already loaded without waiting for a
    // change.
    ProviderBase& categories = categoryProvider(app.providers, side);
    connect(&categories, &ProviderBase::changed, this, &MoneyEntryForm::fillCategories);
    m_categoryWatch = categories.watch();
    fillCategories();

    // The page.
    auto* panel = productform::panel();
    panel->setObjectName(u"entryPanel"_s);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(editing ? texts.editTitle : texts.newTitle);
    title->setObjectName(u"entryTitle"_s);
    title->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    auto* subtitle = new QLabel(texts.subtitle);
    subtitle->setFont(theme::font(theme::manrope(), 14));
    subtitle->setStyleSheet(u"color: %1;"_s.arg(theme::textMuted().name()));
    m_close = new QToolButton;
    m_close->setObjectName(u"closeEntry"_s);
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark(), 20));
    header->addWidget(title);
    header->addSpacing(12);
    header->addWidget(subtitle);
    header->addStretch(1);
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(dividerLine());

    // For a new entry the grid takes the drop-downs themselves. When editing, the payment type is
    // wrapped in a row with an icon on both sides, the category only for an expense: two icons for
    // an expense, one for an income.
    QWidget* categoryCell = m_category;
    QWidget* paymentCell = m_payment;
    if (editing) {
        QToolButton* icon = nullptr;
        if (side == MoneySide::Expense) {
            categoryCell = withIcon(m_category, icon);
            m_addButtons.append(icon);
        }
        paymentCell = withIcon(m_payment, icon);
        m_addButtons.append(icon);
        for (QToolButton* button : std::as_const(m_addButtons))
            connect(button, &QToolButton::clicked, this, [this] { showCategoryPopUp(); });
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(m_dateBox, 0, 0, Qt::AlignTop);
    grid->addWidget(categoryCell, 0, 1, Qt::AlignTop);
    grid->addWidget(m_party, 1, 0, Qt::AlignTop);
    grid->addWidget(paymentCell, 1, 1, Qt::AlignTop);
    grid->addWidget(m_amount, 2, 0, Qt::AlignTop);
    grid->addWidget(m_reference, 2, 1, Qt::AlignTop);
    grid->addWidget(m_note, 3, 0, 1, 2, Qt::AlignTop);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 4, 0, 16);
    contentColumn->addWidget(panel);
    contentColumn->addStretch(1);
    m_frame = new MainFrame(app, texts.entry, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    connect(m_close, &QToolButton::clicked, this, &MoneyEntryForm::close);
    connect(m_cancel, &QPushButton::clicked, this, &MoneyEntryForm::close);
    connect(m_save, &QPushButton::clicked, this, &MoneyEntryForm::onSaveClicked);
}

MoneyEntryForm::~MoneyEntryForm()
{
    // Disconnected before the watch is released, so that a change signalled from then on cannot
    // call fillCategories() on a form that is being destroyed.
    disconnect(&categoryProvider(m_app.providers, m_side), nullptr, this, nullptr);
    m_categoryWatch.reset();
}

QString MoneyEntryForm::partyRefusal(const QString& text)
{
    // Trimmed as in entry(), so a name of spaces alone is refused rather than stored empty. An
    // empty result means no refusal.
    return text::isEmptyOrNull(text.trimmed()) ? u"Veuillez entrer le nom"_s : QString();
}

QString MoneyEntryForm::amountRefusal(const QString& text)
{
    // Emptiness is tested first so that a blank box gets its own message. The format is left to
    // the parser of MoneyEntryStoring, which keeps a second set of rules from growing here.
    if (text::isEmptyOrNull(text))
        return u"Veuillez entrer le montant"_s;
    if (!MoneyEntryStoring::parseAmount(text))
        return u"Entrez un montant valide"_s;
    return {};
}

void MoneyEntryForm::fillCategories()
{
    // Runs at construction, on each change of the provider and after a category is added. Until a
    // category is chosen, the value follows the first one offered, or is empty when there is none.
    // Once chosen it is kept: with A and B offered and C chosen, the choices become A, B, C.
    QStringList choices = categoryChoices(m_side, loadedCategories(m_app.providers, m_side));
    const QString value = m_category->value();
    if (!m_categoryChosen || value.isEmpty()) {
        m_category->setItems(choices);
        if (!m_categoryChosen)
            m_category->setValue(choices.value(0));
        return;
    }
    // A category that is not offered, such as one since renamed, stays a choice.
    if (!choices.contains(value))
        choices.append(value);
    m_category->setItems(choices);
}

QString MoneyEntryForm::dateText() const
{
    // The stored text is returned only while m_date is empty, that is for an unreadable date with
    // no day picked since; saving then leaves that text as it was.
    return m_date ? formatStoreDate(*m_date) : m_storedDate;
}

MoneyEntry MoneyEntryForm::entry() const
{
    MoneyEntry entry;
    entry.date = dateText();
    entry.category = m_category->value();
    entry.party = m_party->text().trimmed();
    entry.paymentType = m_payment->value();
    // The form has no box for the account or the store key, so both come from the record; without
    // this line, each edit would blank the account.
    entry.account = m_mode == Mode::Edit ? m_record.account : QString();
    entry.amount = m_amount->text();
    entry.referenceNo = m_reference->text();
    entry.note = m_note->text();
    entry.storeKey = m_record.storeKey;
    return entry;
}

void MoneyEntryForm::pickDay(QDate day)
{
    // Picking a day sets the time to midnight, dropping the time of a new entry or of the stored
    // date. It also gives m_date a value, so dateText() stops returning the stored text.
    m_date = StoreDate{QDateTime(day, QTime(0, 0)), 0};
    m_dateBox->setDay(day);
}

QCoro::Task<bool> MoneyEntryForm::save()
{
    // Refuses a second save while one is waiting for the store, which could otherwise store a new
    // entry twice.
    if (m_saving)
        co_return false;
    Form form{m_party, m_amount};
    if (!form.validate())
        co_return false;

    // All that is needed after a wait is copied to locals first, since the form may be destroyed
    // meanwhile. The entry is a snapshot: typing during the save does not alter what is stored.
    const MoneyEntry typed = entry();
    const MoneySide side = m_side;
    const Mode mode = m_mode;
    AppContext& app = m_app;
    QPointer<MoneyEntryForm> self(this);
    m_saving = true;
    m_save->setEnabled(false);
    app.overlay.showBusy(u"Chargement..."_s);
    // Only a starting value; both branches below replace it.
    Result<MoneyEntry> stored = Error{};
    if (mode == Mode::New) {
        // Held by the task as well, so that a form closed meanwhile leaves it whole.
        const std::shared_ptr<MoneyEntryStoring> storing = m_storing;
        stored = co_await storing->store(typed);
    } else {
        stored = co_await app.factory.updateMoneyEntry(side, typed);
    }
    // A failure gives the form back for another try, with its boxes untouched. On success m_saving
    // stays set and the button disabled, so nothing can be saved again in the moment before the
    // page closes.
    if (!stored) {
        app.overlay.dismiss();
        app.overlay.showMessageBar(stored.error().message);
        if (self) {
            self->m_saving = false;
            self->m_save->setEnabled(true);
        }
        co_return false;
    }
    // Awaited so that the side's entries are read again before success is announced. The daily
    // transactions are refreshed for a new entry only, and that call is not awaited.
    co_await entryProvider(app.providers, side).reload();
    if (mode == Mode::New)
        app.providers.dailyTransactionProvider.refresh();
    app.overlay.showSuccess(u"Ajouté avec succès"_s, kSuccessMs);
    // The form is the timer's context object, so the delayed close is dropped if the form is
    // destroyed first.
    if (self)
        QTimer::singleShot(kCloseAfterMs, self.data(), [self] {
            if (self)
                self->close();
        });
    co_return true;
}

// Pops only while this form is the current page or lies inside it. If the user closes the page
// just after a save, the delayed close finds another page on top and must not pop that one.
void MoneyEntryForm::close()
{
    // The route may hold the page inside its sign-in guard.
    const QWidget* top = m_app.router.current();
    if (top == this || (top != nullptr && top->isAncestorOf(this)))
        m_app.router.pop();
}

void MoneyEntryForm::onSaveClicked()
{
    QCoro::Task<bool> running = save();
    Q_UNUSED(running) // runs on by itself; it checks that the form still exists
}

QDialog* MoneyEntryForm::showCategoryPopUp()
{
    // A second tap gets the dialog already open instead of stacking another.
    if (m_popUp)
        return m_popUp;
    auto* dialog = new QDialog(window());
    dialog->setObjectName(u"categoryPopUp"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedWidth(420);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);
    column->addLayout(productform::dialogTitleRow(dialog, u"Ajouter une catégorie"_s,
                                                  [dialog] { dialog->reject(); }));
    column->addWidget(dividerLine());
    auto* name = new FormField(u"Nom*"_s, u"Nom"_s, FormField::Kind::Text, dialog);
    name->setObjectName(u"categoryName"_s);
    column->addWidget(name);
    auto* buttons = new QHBoxLayout;
    QPushButton* cancel = productform::actionButton(u"Annuler"_s, theme::danger());
    cancel->setObjectName(u"cancelCategory"_s);
    QPushButton* submit = productform::actionButton(u"Soumettre"_s, theme::success());
    submit->setObjectName(u"submitCategory"_s);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(submit);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The form is the context, so the connection ends with it even if the dialog, a child of the
    // window, is still there. `name` belongs to the same dialog as the button and so exists
    // whenever the click arrives.
    connect(submit, &QPushButton::clicked, this, [this, name] {
        QCoro::Task<bool> running = addCategory(name->text());
        Q_UNUSED(running) // runs on by itself; it checks that the form still exists
    });
    m_popUp = dialog;
    // open() returns at once, so the result of the dialog is handled by addCategory() and not
    // here.
    dialog->open();
    return dialog;
}

// The name is taken by value because the coroutine may still need it after the pop-up and its box
// are gone.
QCoro::Task<bool> MoneyEntryForm::addCategory(QString name)
{
    AppContext& app = m_app;
    const MoneySide side = m_side;
    QPointer<MoneyEntryForm> self(this);
    // A first check against the categories in hand spares a call to the store. If none are loaded
    // it runs against an empty list, and a duplicate can then only be reported by add() below.
    const std::optional<LoadedCategories> loaded = loadedCategories(app.providers, side);
    const QString refusal =
        MoneyCategoryStoring::nameRefusal(name, loaded ? loaded->records : QList<MoneyCategory>());
    if (!refusal.isEmpty()) {
        app.overlay.showError(refusal);
        co_return false;
    }
    app.overlay.showBusy(u"Chargement..."_s);
    MoneyCategoryStoring storing = app.factory.moneyCategoryStoring(side);
    const Result<MoneyCategory> added = co_await storing.add(name, QString());
    if (!added) {
        const QString code = added.error().code;
        // A refusal of the name itself is shown as an error, like the check above; other failures
        // go to the message bar. Either way the pop-up stays open with the name typed, since only
        // success accepts it.
        if (code == u"DUPLICATE_NAME"_s || code == u"EMPTY_NAME"_s) {
            app.overlay.showError(added.error().message);
        } else {
            app.overlay.dismiss();
            app.overlay.showMessageBar(added.error().message);
        }
        co_return false;
    }
    co_await categoryProvider(app.providers, side).reload();
    app.overlay.showSuccess(u"Ajouté avec succès"_s, kSuccessMs);
    // The category is stored by now, so the result is true even though there is no form left to
    // show it.
    if (!self)
        co_return true;
    // Set before the value, so that filling the choices cannot fall back to the first one. The
    // name comes from the stored category, not from the typed text, and fillCategories() adds it
    // to the choices if the reloaded list lacks it.
    self->m_categoryChosen = true;
    self->m_category->setValue(added.value().categoryName);
    self->fillCategories();
    if (self->m_popUp)
        self->m_popUp->accept();
    co_return true;
}

// Without a record, m_record is a default MoneyEntry, whose store key entry() passes on.
NewExpense::NewExpense(AppContext& app, QWidget* parent)
    : MoneyEntryForm(app, MoneySide::Expense, Mode::New, std::nullopt, parent)
{
    setObjectName(u"newExpense"_s);
}

NewExpense::~NewExpense() = default;

NewIncome::NewIncome(AppContext& app, QWidget* parent)
    : MoneyEntryForm(app, MoneySide::Income, Mode::New, std::nullopt, parent)
{
    setObjectName(u"newIncome"_s);
}

NewIncome::~NewIncome() = default;

// The form copies the converted entry into m_record, so the model passed in need not outlive this
// call.
ExpenseEdit::ExpenseEdit(AppContext& app, const ExpenseModel& expense, QWidget* parent)
    : MoneyEntryForm(app, MoneySide::Expense, Mode::Edit, MoneyEntry::of(expense), parent)
{
    setObjectName(u"expenseEdit"_s);
}

ExpenseEdit::~ExpenseEdit() = default;

IncomeEdit::IncomeEdit(AppContext& app, const IncomeModel& income, QWidget* parent)
    : MoneyEntryForm(app, MoneySide::Income, Mode::Edit, MoneyEntry::of(income), parent)
{
    setObjectName(u"incomeEdit"_s);
}

IncomeEdit::~IncomeEdit() = default;

} // namespace tq
