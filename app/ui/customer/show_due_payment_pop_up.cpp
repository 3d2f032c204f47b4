/*
 * Keeps one dialog's figures in step with three providers while a payment is typed and sent.
 * Provider signals lead to refreshProfile, refreshParty and rebuildChoices; the last two end in
 * showDue, which repaints the total, the change and the rest from dueAmount. The key stored with
 * the chosen combo entry decides which due is meant, an empty key being the opening balance.
 * m_freshDues overrides a listed due after a failed try, and m_typedFor remembers the due an
 * amount was typed against, so that submit can stop when the two part. submit is a coroutine that
 * may outlive the dialog, so past its wait it reaches members through a guarded pointer.
 */
#include "ui/customer/show_due_payment_pop_up.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "routine/atomic_update.h"
#include "routine/routine_factory.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/payment_parts.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// A label for display; the code recognises the opening balance by the empty key stored beside it,
// so the wording can change without touching the logic.
const QString kBalanceChoice = u"Facture"_s;
constexpr char16_t kDueChanged[] = u"Le montant dû a changé : vérifiez le paiement.";

// The result points into the provider's own list, so use it at once and don't keep it across a
// refresh or a wait. A null list, one not delivered yet, gives null just like an unknown key.
template <typename T> const T* recordByKey(const RecordList<T>* list, const QString& key)
{
    if (list == nullptr)
        return nullptr;
    for (const T& record : list->records) {
        if (record.storeKey == key)
            return &record;
    }
    return nullptr;
}

} // namespace

// At most one of the two figures is above zero. With a due of 5000, receiving 7000 gives a change
// of 2000 and a rest of 0, while receiving 3000 gives a change of 0 and a rest of 2000. An exact
// 5000 takes the last return, where the subtraction leaves nothing.
std::optional<ShowDuePaymentPopUp::Figures> ShowDuePaymentPopUp::figures(Money due,
                                                                         const QString& received)
{
    const std::optional<Money> amount = Money::parse(received.trimmed(), Money::Grammar::Typed);
    if (!amount)
        return std::nullopt;
    if (*amount > due)
        return Figures{(*amount - due).toString(), u"0"_s};
    return Figures{u"0"_s, (due - *amount).toString()};
}

// The side, supplier or customer, is fixed here from the party's type. refreshParty later replaces
// m_customer but leaves m_supplier alone, which keeps it in line with the one invoice provider
// connected and watched below.
ShowDuePaymentPopUp::ShowDuePaymentPopUp(AppContext& app, const CustomerModel& customer,
                                         QWidget* parent,
                                         std::shared_ptr<DueCollections> collections)
    : QDialog(parent)
    , m_app(app)
    , m_customer(customer)
    , m_supplier(customer.type == u"Fournisseur"_s)
    , m_collections(collections ? std::move(collections) : app.factory.dueCollections())
    , m_invoice(new QComboBox)
    , m_invoiceState(plaintext::label())
    , m_total(plaintext::label())
    , m_notice(plaintext::label())
    , m_received(paymentparts::amountField(u"Entrez le montant réçu"_s, false, 400))
    , m_change(paymentparts::amountField(u"Monnaie rendue"_s, true, 400))
    , m_rest(paymentparts::amountField(u"Reste à payer"_s, true, 400))
    , m_payment(new QComboBox)
    , m_submit(paymentparts::actionButton(u"Soumettre"_s, theme::primary()))
{
    setObjectName(u"showDuePaymentPopUp"_s);
    setModal(true);
    setMinimumWidth(642 + 48);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 24);
    // titleRow hands the button back through this pointer, so the connection has to come after the
    // call.
    QToolButton* close = nullptr;
    outer->addLayout(paymentparts::titleRow(u"Paiement"_s, close));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);

    auto* content = new QFrame;
    content->setObjectName(u"dueBox"_s);
    content->setStyleSheet(u"QFrame#dueBox { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        theme::border().name()));
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    m_invoice->setFixedSize(180, 40);
    m_invoiceState->setFixedWidth(180);
    m_invoiceState->setWordWrap(true);
    // The combo and its status text share one cell of fixed size, so switching between them
    // doesn't move the grid. Adding the combo here makes the stack its parent, and rebuildChoices
    // finds the stack again through that parent.
    auto* choice = new QStackedWidget;
    choice->setObjectName(u"invoiceStack"_s);
    choice->addWidget(m_invoice);
    choice->addWidget(m_invoiceState);
    choice->setFixedSize(180, 40);
    auto* totalBox = new QFrame;
    totalBox->setObjectName(u"totalBox"_s);
    totalBox->setFixedSize(400, 40);
    totalBox->setStyleSheet(
        u"QFrame#totalBox { background: %1; border-radius: 6px; }"_s.arg(theme::page().name()));
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(12, 0, 12, 0);
    auto* totalCaption = new QLabel(u"Total"_s);
    for (QLabel* label : {totalCaption, m_total})
        label->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    totalRow->addWidget(m_total);
    grid->addWidget(choice, 0, 0);
    grid->addWidget(totalBox, 0, 1);
    grid->addWidget(paymentparts::caption(u"Montant réçu"_s), 1, 0);
    grid->addWidget(m_received, 1, 1);
    grid->addWidget(paymentparts::caption(u"Monnaie rendue"_s), 2, 0);
    grid->addWidget(m_change, 2, 1);
    grid->addWidget(paymentparts::caption(u"Reste à payer"_s), 3, 0);
    grid->addWidget(m_rest, 3, 1);
    grid->addWidget(paymentparts::caption(u"Type de paiement"_s), 4, 0);
    m_payment->addItems(paymentparts::paymentMethods());
    m_payment->setFixedSize(400, 40);
    grid->addWidget(m_payment, 4, 1);
    m_notice->setObjectName(u"dueNotice"_s);
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    QPalette warning = m_notice->palette();
    warning.setColor(QPalette::WindowText, theme::danger());
    m_notice->setPalette(warning);
    m_notice->hide();
    grid->addWidget(m_notice, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(40);
    QPushButton* cancel = paymentparts::actionButton(u"Annuler"_s, theme::danger());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        QCoro::Task<bool> running = submit();
        Q_UNUSED(running) // runs on by itself; it checks that the dialog still exists
    });
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);
    buttons->addStretch(1);
    grid->addLayout(buttons, 6, 0, 1, 2);
    confirmOnEnter(this, m_submit);

    m_pages = new paymentparts::ProfilePages(content);
    outer->addWidget(m_pages);

    // activated fires for a choice made by the user, not for setCurrentIndex. rebuildChoices can
    // therefore refill the combo on a provider change without wiping the amount being typed.
    connect(m_invoice, &QComboBox::activated, this, [this] { onInvoiceChosen(); });
    // textEdited likewise ignores changes made by code, so clearing the field in onInvoiceChosen
    // doesn't record a due for an empty amount.
    connect(m_received, &QLineEdit::textEdited, this, &ShowDuePaymentPopUp::onReceivedEdited);

    ProviderScope& providers = app.providers;
    connect(&providers.profileDetailsProvider, &ProviderBase::changed, this,
            &ShowDuePaymentPopUp::refreshProfile);
    // The two providers have different types, so both branches are cast to the shared base to give
    // the conditional one type.
    ProviderBase& invoices = m_supplier
                                 ? static_cast<ProviderBase&>(providers.purchaseTransitionProvider)
                                 : static_cast<ProviderBase&>(providers.transitionProvider);
    connect(&invoices, &ProviderBase::changed, this, &ShowDuePaymentPopUp::rebuildChoices);
    connect(&providers.allCustomerProvider, &ProviderBase::changed, this,
            &ShowDuePaymentPopUp::refreshParty);
    m_profileWatch = providers.profileDetailsProvider.watch();
    m_invoicesWatch = invoices.watch();
    m_partiesWatch = providers.allCustomerProvider.watch();
    // Fills the dialog from what the providers hold already, without waiting for a signal. The
    // party goes before the choices because the invoices are matched on its phone number; showDue
    // copes with the still empty combo, whose missing key reads as the opening balance.
    refreshProfile();
    refreshParty();
    rebuildChoices();
}

ShowDuePaymentPopUp::~ShowDuePaymentPopUp()
{
    // Left to itself, QObject would drop these connections after the members are destroyed, and a
    // signal in between would reach a slot working on dead fields. Just one invoice provider was
    // connected; disconnecting the other does nothing.
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.transitionProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.purchaseTransitionProvider, nullptr, this, nullptr);
    disconnect(&m_app.providers.allCustomerProvider, nullptr, this, nullptr);
    m_profileWatch.reset();
    m_invoicesWatch.reset();
    m_partiesWatch.reset();
}

void ShowDuePaymentPopUp::refreshProfile()
{
    m_pages->follow(m_app.providers.profileDetailsProvider);
}

void ShowDuePaymentPopUp::refreshParty()
{
    // The opening balance follows the party as the store holds it, while it is listed.
    const RecordList<CustomerModel>* parties = m_app.providers.allCustomerProvider.data();
    if (const CustomerModel* party = recordByKey(parties, m_customer.storeKey))
        m_customer = *party;
    showDue();
}

// A due found by a failed try wins over the listed one for as long as the list still shows what it
// showed then. Say the list has 5000 and the try read 3000: the entry is {3000, 5000} and the
// answer 3000. Once the list says 4000, the entry no longer matches and 4000 is returned.
Money ShowDuePaymentPopUp::dueAmount() const
{
    const QString key = m_invoice->currentData().toString();
    const Money listed = listedDue(key);
    if (const auto fresh = m_freshDues.constFind(key);
        fresh != m_freshDues.cend() && fresh->listed == listed)
        return fresh->due;
    return listed;
}

Money ShowDuePaymentPopUp::listedDue(const QString& key) const
{
    // The opening balance is stored as text; text that can't be read counts as a default Money. An
    // invoice that has left the list gives the same value, and submit refuses to collect on it.
    if (key.isEmpty())
        return Money::parse(m_customer.remainedBalance, Money::Grammar::Stored).value_or(Money());
    if (m_supplier) {
        const auto* record = recordByKey(m_app.providers.purchaseTransitionProvider.data(), key);
        return record != nullptr ? record->dueAmount : Money();
    }
    const auto* record = recordByKey(m_app.providers.transitionProvider.data(), key);
    return record != nullptr ? record->dueAmount : Money();
}

// Offers the opening balance first, then the invoices that carry the party's phone number and
// still have a due. The selection is carried over by key; when its invoice is gone, for example
// fully paid, it falls back to the opening balance.
void ShowDuePaymentPopUp::rebuildChoices()
{
    const ProviderBase& provider =
        m_supplier ? static_cast<const ProviderBase&>(m_app.providers.purchaseTransitionProvider)
                   : static_cast<const ProviderBase&>(m_app.providers.transitionProvider);
    auto* stack = qobject_cast<QStackedWidget*>(m_invoice->parentWidget());
    QList<QPair<QString, QString>> choices; // number, key
    // Tells a list that hasn't arrived from one that arrived empty: the first may show the loading
    // or error text, the second leaves the opening balance as the sole choice.
    bool delivered = false;
    // Generic because the sale and purchase lists hold different record types that share the
    // fields read here.
    const auto collect = [&](const auto* list) {
        if (list == nullptr)
            return;
        delivered = true;
        for (const auto& record : list->records) {
            if (record.customerPhone == m_customer.phoneNumber && record.dueAmount > Money())
                choices.append({record.invoiceNumber, record.storeKey});
        }
    };
    if (m_supplier)
        collect(m_app.providers.purchaseTransitionProvider.data());
    else
        collect(m_app.providers.transitionProvider.data());

    // Tested on the missing list before the state, so a reload or a failure that still leaves a
    // list in place keeps the choices usable rather than hiding them behind a message.
    if (!delivered && provider.state() != ProviderBase::State::Idle) {
        const bool failed = provider.state() == ProviderBase::State::Error;
        m_invoiceState->setText(failed ? provider.error().message : u"Chargement..."_s);
        if (stack != nullptr)
            stack->setCurrentWidget(m_invoiceState);
    } else if (stack != nullptr) {
        stack->setCurrentWidget(m_invoice);
    }

    // Read before clear(), which would lose it.
    const QString selected = m_invoice->currentData().toString();
    m_invoice->clear();
    m_invoice->addItem(kBalanceChoice, QString());
    for (const auto& [number, key] : choices)
        m_invoice->addItem(number, key);
    const int again = m_invoice->findData(selected);
    m_invoice->setCurrentIndex(again >= 0 ? again : 0);
    showDue();
}

// An amount typed for one invoice says nothing about another. m_typedFor is reset before showDue,
// which would otherwise compare the old due with the new choice and raise the notice straight
// away.
void ShowDuePaymentPopUp::onInvoiceChosen()
{
    m_notice->hide();
    m_received->clear();
    m_typedFor.reset();
    showDue();
}

void ShowDuePaymentPopUp::onReceivedEdited(const QString& text)
{
    // What the cashier types is meant for the due shown now.
    m_typedFor = dueAmount();
    showFigures(text);
}

void ShowDuePaymentPopUp::showFigures(const QString& received)
{
    const std::optional<Figures> shown = figures(dueAmount(), received);
    if (!shown)
        return;
    m_change->setText(shown->change);
    m_rest->setText(shown->rest);
}

void ShowDuePaymentPopUp::showDue()
{
    // Dropped once the providers moved on from what a try found.
    const QString key = m_invoice->currentData().toString();
    // dueAmount already ignores an entry that no longer matches; removing it keeps it from coming
    // back. If the list went from 5000 to 4000 and later to 5000 again, a leftover {3000, 5000}
    // would match once more and show 3000.
    if (const auto fresh = m_freshDues.constFind(key);
        fresh != m_freshDues.cend() && fresh->listed != listedDue(key))
        m_freshDues.remove(key);
    const Money due = dueAmount();
    m_total->setText(u"XOF "_s + due.toString());
    showFigures(m_received->text());
    // m_typedFor is left as it is, so submit still sees the difference. Typing again, or pressing
    // "Soumettre" once, brings it up to the current due.
    if (m_typedFor && *m_typedFor != due)
        showNotice(QStringView(kDueChanged).toString());
}

void ShowDuePaymentPopUp::showNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->show();
}

QCoro::Task<bool> ShowDuePaymentPopUp::submit()
{
    // Drops a second click while a collection is running. The flag is set before the wait and
    // cleared right after it, on success and failure alike.
    if (m_submitting)
        co_return false;
    // Taken as a local reference because the code after the wait needs the context even when the
    // dialog, and m_app with it, is gone.
    AppContext& app = m_app;
    const Money due = dueAmount();
    if (due <= Money()) {
        app.overlay.showError(u"Sélectionnez une facture"_s);
        co_return false;
    }
    const QString received = m_received->text();
    const qint64 whole = text::wholeOrZero(received);
    if (text::isEmptyOrNull(received) || whole <= 0) {
        app.overlay.showError(u"Veuillez entrer le montant"_s);
        co_return false;
    }
    if (Money::fromWhole(whole).isTooLarge()) {
        app.overlay.showError(Money::tooLargeMessage());
        co_return false;
    }
    DueCollection::Request request;
    request.partyKey = m_customer.storeKey;
    request.invoiceKey = m_invoice->currentData().toString();
    // The empty key selects the opening balance for both kinds of party; with an invoice key, a
    // supplier's payment goes to a purchase and a customer's to a sale.
    request.target = request.invoiceKey.isEmpty() ? DueCollection::Target::OpeningBalance
                                                  : (m_supplier ? DueCollection::Target::Purchase
                                                                : DueCollection::Target::Sale);
    request.received = Money::fromWhole(whole);
    request.paymentType = m_payment->currentText();
    // Sends along the due the cashier was looking at, so that a different stored due can be
    // answered with DUE_CHANGED.
    request.shownDue = due;
    // The due moved after the amount was typed: the cashier sees the new figures first.
    if (m_typedFor && *m_typedFor != due) {
        m_typedFor = due;
        showFigures(received);
        showNotice(QStringView(kDueChanged).toString());
        co_return false;
    }

    // The dialog can be closed and deleted during the wait. From there on, use locals and self,
    // never a bare member.
    QPointer<ShowDuePaymentPopUp> self(this);
    m_submitting = true;
    m_notice->hide();
    app.overlay.showBusy(u"Chargement..."_s);
    // The collection outlives the dialog until it ends, and the screen keeps it for the next.
    const std::shared_ptr<DueCollection> collection =
        m_collections->forTarget(request.partyKey, request.invoiceKey);
    const Result<DueTransactionModel> done = co_await collection->collect(request);
    if (self)
        self->m_submitting = false;
    ProviderScope& providers = app.providers;
    if (!done) {
        app.overlay.dismiss();
        // The due as the store now holds it: as a refused try read it, or as an earlier try
        // found stored left it.
        std::optional<Money> fresh;
        // Two errors bring a new due with them: DUE_CHANGED the one just read, and the
        // earlier-stored case the due left by that stored payment. Any other code leaves fresh
        // empty, and the dialog keeps its figures for a retry.
        const QString code = done.error().code;
        if (code == u"DUE_CHANGED"_s)
            fresh = collection->freshDue();
        else if (code == QStringView(kEarlierStored) && collection->stored())
            fresh = collection->stored()->dueAmountAfterPay;
        // With no new due, or no dialog left to show it in, the message bar is where the error can
        // still be seen.
        if (!fresh || !self) {
            app.overlay.showMessageBar(done.error().message);
            co_return false;
        }
        // The figures as they stand now, for the cashier to check before confirming: the
        // next "Soumettre" stores the amount as a collection of its own.
        self->m_freshDues.insert(request.invoiceKey, {*fresh, self->listedDue(request.invoiceKey)});
        // Set before showDue, so that it finds no difference and the error's own message is the
        // notice shown. If 5000 was shown and 3000 was read, the total becomes 3000 and the next
        // press sends 3000 as the shown due.
        self->m_typedFor = *fresh;
        self->showDue();
        self->showNotice(done.error().message);
        // Refreshed after the new due was recorded, since the entry must pair it with the listed
        // value from before the refresh. When the list moves, the entry lapses.
        providers.allCustomerProvider.refresh();
        providers.transitionProvider.refresh();
        providers.purchaseTransitionProvider.refresh();
        // Here an earlier payment did reach the store, so the due payments, the profile and the
        // daily transactions are reloaded too, as after a success.
        if (code == QStringView(kEarlierStored)) {
            providers.dueTransactionProvider.refresh();
            providers.profileDetailsProvider.refresh();
            providers.dailyTransactionProvider.refresh();
        }
        co_return false;
    }
    // These go through the context and run whether or not the dialog is still open, so other
    // screens see the payment as well.
    providers.allCustomerProvider.refresh();
    providers.transitionProvider.refresh();
    providers.purchaseTransitionProvider.refresh();
    providers.dueTransactionProvider.refresh();
    providers.profileDetailsProvider.refresh();
    providers.dailyTransactionProvider.refresh();
    if (self)
        self->accept();
    app.overlay.showSuccess(u"Ajouté avec succès"_s);
    co_return true;
}

} // namespace tq
