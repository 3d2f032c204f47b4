#include "ui/sale/show_payment_pop_up.h"

#include "provider/provider_scope.h"
#include "routine/atomic_update.h"
#include "routine/routine_factory.h"
#include "ui/invoice/sale_invoice.h"
#include "ui/print/ticket_printing.h"
#include "ui/sale/sale_cart.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/payment_parts.h"
#include "ui/shell/router.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kMinimumWidth = 750;

QString xof(Money amount)
{
    return u"XOF "_s + amount.toString(Money::Format::Shortest);
}

} // namespace

std::optional<Money> ShowPaymentPopUp::receivedAmount(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return Money();
    const std::optional<Money> amount = Money::parse(typed, Money::Grammar::Typed);
    if (!amount || *amount < Money())
        return std::nullopt;
    return amount;
}

ShowPaymentPopUp::ShowPaymentPopUp(AppContext& app, SaleCheckout checkout, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_checkout(std::move(checkout))
    , m_storing(m_checkout.storing ? m_checkout.storing : app.factory.saleStoring())
    , m_received(paymentparts::amountField(u"Saisir le montant"_s, false))
    , m_change(paymentparts::amountField(u"Montant de la monnaie rendue"_s, true))
    , m_due(paymentparts::amountField(u"Montant dû (Total à payer)"_s, true))
    , m_payment(new QComboBox)
    , m_cancel(paymentparts::actionButton(u"Annuler"_s, theme::danger()))
    , m_submit(paymentparts::actionButton(u"Soumettre"_s, theme::primary()))
{
    setObjectName(u"showPaymentPopUp"_s);
    const SaleTransactionModel& sale = m_checkout.sale;

    QVBoxLayout* column = paymentparts::scrollingColumn(this, kMinimumWidth);
    QToolButton* close = nullptr;
    column->addLayout(paymentparts::titleRow(u"Paiement"_s, close));
    connect(close, &QToolButton::clicked, this, &ShowPaymentPopUp::onCancelClicked);

    auto* content = new QWidget;
    auto* blocks = new QHBoxLayout(content);
    blocks->setSpacing(24);
    m_payment->addItems(paymentparts::paymentMethods());
    m_payment->setFixedHeight(40);
    blocks->addWidget(paymentparts::entryPanel({{u"Montant réçu"_s, m_received},
                                                {u"Monnaie rendue"_s, m_change},
                                                {u"Montant dû (Reste à payer)"_s, m_due},
                                                {u"Type de paiement"_s, m_payment}},
                                               m_cancel, m_submit),
                      3);
    const qsizetype lines = sale.productList ? sale.productList->size() : 0;
    blocks->addWidget(paymentparts::summaryPanel(
                          {
                              {u"Produit total"_s, QString::number(lines)},
                              {u"Montant total"_s, xof(SaleStoring::subtotal(sale))},
                              {u"TVA / TPS"_s, xof(sale.vat)},
                              {u"Expédition et service"_s, xof(sale.serviceCharge)},
                              {u"Réduction"_s, xof(sale.discountAmount)},
                              {u"Total"_s, xof(sale.totalAmount)},
                          },
                          m_summary),
                      2);

    m_pages = new paymentparts::ProfilePages(content);
    column->addWidget(m_pages, 1);

    // Opening: nothing received yet, so the whole total is due (or, below 0, handed back).
    m_received->setText(u"0"_s);
    onReceivedEdited(m_received->text());

    connect(m_received, &QLineEdit::textChanged, this, &ShowPaymentPopUp::onReceivedEdited);
    connect(m_cancel, &QPushButton::clicked, this, &ShowPaymentPopUp::onCancelClicked);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        QCoro::Task<bool> running = submit();
        Q_UNUSED(running) // runs on by itself; it checks that the page still exists
    });
    connect(&app.providers.profileDetailsProvider, &ProviderBase::changed, this,
            &ShowPaymentPopUp::refreshProfile);
    m_profileWatch = app.providers.profileDetailsProvider.watch();
    refreshProfile();
}

ShowPaymentPopUp::~ShowPaymentPopUp()
{
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    m_profileWatch.reset();
}

bool ShowPaymentPopUp::isReady() const
{
    return m_pages->showsContent();
}

QString ShowPaymentPopUp::summaryValue(const QString& caption) const
{
    const QLabel* label = m_summary.value(caption);
    return label != nullptr ? label->text() : QString();
}

void ShowPaymentPopUp::refreshProfile()
{
    m_pages->follow(m_app.providers.profileDetailsProvider);
}

void ShowPaymentPopUp::onReceivedEdited(const QString& text)
{
    // What does not read as an amount leaves the fields as they were; "Soumettre" refuses it.
    const std::optional<Money> received = receivedAmount(text);
    if (!received)
        return;
    const Money total = m_checkout.sale.totalAmount;
    const SaleStoring::Payment paid = SaleStoring::payment(total, *received);
    const bool over = *received > total;
    m_change->setText(over ? paid.change.toString() : u"0"_s);
    m_due->setText(over ? u"0"_s : paid.due.toString());
}

void ShowPaymentPopUp::onCancelClicked()
{
    if (m_running)
        return;
    // The route may hold the page inside its sign-in guard.
    const QWidget* top = m_app.router.current();
    if (top == this || (top != nullptr && top->isAncestorOf(this)))
        m_app.router.pop();
}

QCoro::Task<bool> ShowPaymentPopUp::submit()
{
    if (m_running || m_stored)
        co_return false;
    AppContext& app = m_app;
    const std::optional<Money> received = receivedAmount(m_received->text());
    if (!received) {
        app.overlay.showError(QStringView(salecart::kInvalidAmount).toString());
        co_return false;
    }
    const SaleStoring::Payment paid = SaleStoring::payment(m_checkout.sale.totalAmount, *received);
    const QString guest = SaleStoring::guestRefusal(m_checkout.sale, paid.due);
    if (!guest.isEmpty()) {
        app.overlay.showError(guest);
        co_return false;
    }

    QPointer<ShowPaymentPopUp> self(this);
    m_running = true;
    m_submit->setEnabled(false);
    app.overlay.showBusy(u"Chargement..."_s);
    // The ticket of this sale goes to the receipt printer as the system lists it now.
    loadPrinter(app.providers).loadPrinters();

    SaleStoring::Request request;
    request.sale = m_checkout.sale;
    request.customerKey = m_checkout.customer.storeKey;
    request.received = *received;
    request.paymentType = m_payment->currentText();
    // The storing outlives the page until it ends.
    const std::shared_ptr<SaleStoring> storing = m_storing;
    const Result<SaleTransactionModel> done = co_await storing->store(request);
    // An earlier try found stored with another payment: that one is what the store holds,
    // and what the invoice shows, with what was stored said in place of the success.
    const bool earlier =
        !done && done.error().code == QStringView(kEarlierStored) && storing->stored().has_value();
    if (!done && !earlier) {
        if (self) {
            self->m_running = false;
            self->m_submit->setEnabled(true);
        }
        app.overlay.dismiss();
        app.overlay.showMessageBar(done.error().message);
        co_return false;
    }
    if (self) {
        self->m_running = false;
        self->m_stored = true;
    }
    const SaleTransactionModel stored = earlier ? *storing->stored() : done.value();

    // The next sale's number comes from the profile: it is read again before anything else.
    // The other reads follow behind the invoice; one that no screen watches is only forgotten.
    ProviderScope& providers = app.providers;
    co_await providers.profileDetailsProvider.reload();
    providers.allCustomerProvider.refresh();
    providers.transitionProvider.refresh();
    providers.productProvider.refresh();
    providers.purchaseTransitionProvider.refresh();
    providers.dueTransactionProvider.refresh();
    providers.dailyTransactionProvider.refresh();
    if (earlier) {
        app.overlay.dismiss();
        app.overlay.showMessageBar(done.error().message);
    } else {
        app.overlay.showSuccess(u"Ajouté avec succès"_s);
    }
    if (!self)
        co_return true;
    const PersonalInformationModel* profile = providers.profileDetailsProvider.data();
    const PersonalInformationModel shownProfile =
        profile != nullptr ? *profile : self->m_profile.value_or(PersonalInformationModel());
    app.router.pushPage(new SaleInvoice(app, stored, shownProfile, true));
    co_return true;
}

} // namespace tq
