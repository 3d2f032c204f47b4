#include "ui/trade/trade_payment_page.h"

#include "provider/provider_scope.h"
#include "routine/booking.h"
#include "ui/print/ticket_printing.h"
#include "ui/sale/sale_cart.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
#include "ui/shell/payment_parts.h"
#include "ui/shell/router.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kMinimumWidth = 750;

} // namespace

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

TradePaymentPage::TradePaymentPage(AppContext& app, TradePaymentSide side, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_side(std::move(side))
    , m_received(paymentparts::amountField(m_side.receivedHint, false))
    , m_change(paymentparts::amountField(u"Montant de la monnaie rendue"_s, true))
    , m_due(paymentparts::amountField(u"Montant dû (Total à payer)"_s, true))
    , m_payment(new QComboBox)
    , m_cancel(paymentparts::actionButton(u"Annuler"_s, theme::danger()))
    , m_submit(paymentparts::actionButton(u"Soumettre"_s, theme::primary()))
{
    setObjectName(m_side.objectName);

    QVBoxLayout* column = paymentparts::scrollingColumn(this, kMinimumWidth);
    QToolButton* close = nullptr;
    column->addLayout(paymentparts::titleRow(m_side.title, close));
    connect(close, &QToolButton::clicked, this, &TradePaymentPage::onCancelClicked);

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
    blocks->addWidget(paymentparts::summaryPanel(m_side.summary, m_summary), 2);

    m_pages = new paymentparts::ProfilePages(content);
    column->addWidget(m_pages, 1);

    // Opening: nothing received yet, so the whole total is due (or, below 0, handed back).
    m_received->setText(u"0"_s);
    onReceivedEdited(m_received->text());

    connect(m_received, &QLineEdit::textChanged, this, &TradePaymentPage::onReceivedEdited);
    connect(m_cancel, &QPushButton::clicked, this, &TradePaymentPage::onCancelClicked);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        QCoro::Task<bool> running = submit();
        Q_UNUSED(running) // runs on by itself; it checks that the page still exists
    });
    connect(&app.providers.profileDetailsProvider, &ProviderBase::changed, this,
            &TradePaymentPage::refreshProfile);
    m_profileWatch = app.providers.profileDetailsProvider.watch();
    refreshProfile();
}

TradePaymentPage::~TradePaymentPage()
{
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    m_profileWatch.reset();
}

bool TradePaymentPage::isReady() const
{
    return m_pages->showsContent();
}

QString TradePaymentPage::summaryValue(const QString& caption) const
{
    const QLabel* label = m_summary.value(caption);
    return label != nullptr ? label->text() : QString();
}

void TradePaymentPage::refreshProfile()
{
    m_pages->follow(m_app.providers.profileDetailsProvider);
}

void TradePaymentPage::onReceivedEdited(const QString& text)
{
    // What does not read as an amount leaves the fields as they were; "Soumettre" refuses it.
    const std::optional<Money> received = receivedAmount(text);
    if (!received)
        return;
    const PaymentSplit paid = splitPayment(m_side.total, *received);
    const bool over = *received > m_side.total;
    m_change->setText(over ? paid.change.toString() : u"0"_s);
    m_due->setText(over ? u"0"_s : paid.due.toString());
}

void TradePaymentPage::onCancelClicked()
{
    if (m_running)
        return;
    // The route may hold the page inside its sign-in guard.
    const QWidget* top = m_app.router.current();
    if (top == this || (top != nullptr && top->isAncestorOf(this)))
        m_app.router.pop();
}

QCoro::Task<bool> TradePaymentPage::submit()
{
    if (m_running || m_stored)
        co_return false;
    AppContext& app = m_app;
    const std::optional<Money> received = receivedAmount(m_received->text());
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
    m_submit->setEnabled(false);
    app.overlay.showBusy(m_side.busy);
    // The ticket goes to the receipt printer as the system lists it now.
    loadPrinter(app.providers).loadPrinters();

    QCoro::Task<TradeBooked> booking = book(*received, m_payment->currentText());
    const TradeBooked booked = co_await booking;
    if (booked.error) {
        if (self) {
            self->m_running = false;
            self->m_submit->setEnabled(true);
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
    app.router.pushPage(
        booked.invoice(app, profile != nullptr ? *profile : PersonalInformationModel()));
    co_return true;
}

} // namespace tq
