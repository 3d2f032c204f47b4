#include "ui/trade/trade_payment_page.h"

#include "provider/provider_scope.h"
#include "routine/booking.h"
#include "ui/print/ticket_printing.h"
#include "ui/sale/sale_cart.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/router.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tq {

std::optional<Money> TradePaymentPage::receivedAmount(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return Money();
    const std::optional<Money> amount = Money::parse(typed, Money::Grammar::Typed);
    if (!amount || *amount < Money())
        return std::nullopt;
    return amount;
}

QString TradePaymentPage::summaryAmount(Money amount)
{
    return u"XOF "_s + amount.toString(Money::Format::Shortest);
}

namespace {

PaymentFormSide formSide(const TradePaymentSide& side)
{
    PaymentFormSide form;
    form.objectName = side.objectName;
    form.title = side.title;
    form.amountCaption = u"Montant réçu"_s;
    form.amountHint = side.receivedHint;
    form.changeCaption = u"Monnaie rendue"_s;
    form.dueCaption = u"Montant dû (Reste à payer)"_s;
    form.summary = side.summary;
    return form;
}

} // namespace

TradePaymentPage::TradePaymentPage(AppContext& app, TradePaymentSide side, QWidget* parent)
    : PaymentFormPage(app, formSide(side), parent)
    , m_side(std::move(side))
{
    // Opening: nothing received yet, so the whole total is due (or, below 0, handed back).
    receivedField()->setText(u"0"_s);
    onReceivedEdited(receivedField()->text());

    connect(receivedField(), &QLineEdit::textChanged, this, &TradePaymentPage::onReceivedEdited);
    connect(submitButton(), &QPushButton::clicked, this, [this] {
        QCoro::Task<bool> running = submit();
        Q_UNUSED(running) // runs on by itself; it checks that the page still exists
    });
}

TradePaymentPage::~TradePaymentPage() = default;

void TradePaymentPage::onReceivedEdited(const QString& text)
{
    // What does not read as an amount leaves the fields as they were; "Soumettre" refuses it.
    const std::optional<Money> received = receivedAmount(text);
    if (!received)
        return;
    const PaymentSplit paid = splitPayment(m_side.total, *received);
    const bool over = *received > m_side.total;
    changeField()->setText(over ? paid.change.toString() : u"0"_s);
    dueField()->setText(over ? u"0"_s : paid.due.toString());
}

void TradePaymentPage::onCancelClicked()
{
    if (!m_running)
        PaymentFormPage::onCancelClicked();
}

QCoro::Task<bool> TradePaymentPage::submit()
{
    if (m_running || m_stored)
        co_return false;
    AppContext& app = m_app;
    const std::optional<Money> received = receivedAmount(receivedField()->text());
    if (!received) {
        app.overlay.showError(QStringView(salecart::kInvalidAmount).toString());
        co_return false;
    }
    const PaymentSplit paid = splitPayment(m_side.total, *received);
    const QString guest = guestRefusal(m_side.customerType, paid.due);
    if (!guest.isEmpty()) {
        app.overlay.showError(guest);
        co_return false;
    }

    QPointer<TradePaymentPage> self(this);
    m_running = true;
    submitButton()->setEnabled(false);
    app.overlay.showBusy(m_side.busy);
    // The ticket goes to the receipt printer as the system lists it now.
    loadPrinter(app.providers).loadPrinters();

    QCoro::Task<TradeBooked> booking = book(*received, paymentChoice()->currentText());
    const TradeBooked booked = co_await booking;
    if (booked.error) {
        if (self) {
            self->m_running = false;
            self->submitButton()->setEnabled(true);
        }
        app.overlay.dismiss();
        app.overlay.showMessageBar(booked.error->message);
        co_return false;
    }
    if (self) {
        self->m_running = false;
        self->m_stored = true;
    }

    // The next record's number comes from the profile: it is read again before anything else.
    // The other reads follow behind the invoice; one that no screen watches is only forgotten.
    ProviderScope& providers = app.providers;
    co_await providers.profileDetailsProvider.reload();
    providers.allCustomerProvider.refresh();
    providers.transitionProvider.refresh();
    providers.productProvider.refresh();
    providers.purchaseTransitionProvider.refresh();
    providers.dueTransactionProvider.refresh();
    providers.dailyTransactionProvider.refresh();
    if (!booked.earlier.isEmpty()) {
        app.overlay.dismiss();
        app.overlay.showMessageBar(booked.earlier);
    } else {
        app.overlay.showSuccess(u"Ajouté avec succès"_s);
    }
    if (!self)
        co_return true;
    const PersonalInformationModel* profile = providers.profileDetailsProvider.data();
    // An earlier record found stored: the page goes, so that its invoice closes back to the
    // cart, which the cashier can pay again.
    QWidget* top = app.router.current();
    if (!booked.earlier.isEmpty() && top != nullptr && (top == self || top->isAncestorOf(self)))
        app.router.pop();
    app.router.pushPage(
        booked.invoice(app, profile != nullptr ? *profile : PersonalInformationModel()));
    co_return true;
}

} // namespace tq
