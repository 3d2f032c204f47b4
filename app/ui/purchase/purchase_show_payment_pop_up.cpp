#include "ui/purchase/purchase_show_payment_pop_up.h"

#include "provider/provider_scope.h"
#include "routine/atomic_update.h"
#include "routine/purchase_storing.h"
#include "routine/routine_factory.h"
#include "routine/sale_storing.h"
#include "ui/invoice/purchase_invoice.h"
#include "ui/print/ticket_printing.h"
#include "ui/sale/sale_cart.h"
#include "ui/sale/show_payment_pop_up.h"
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

PurchaseShowPaymentPopUp::PurchaseShowPaymentPopUp(AppContext& app, PurchaseCheckout checkout,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_checkout(std::move(checkout))
    , m_storing(m_checkout.storing ? m_checkout.storing : app.factory.purchaseStoring())
    , m_received(paymentparts::amountField(u"Entrez le montant payé"_s, false))
    , m_change(paymentparts::amountField(u"Montant de la monnaie rendue"_s, true))
    , m_due(paymentparts::amountField(u"Montant dû (Total à payer)"_s, true))
    , m_payment(new QComboBox)
    , m_cancel(paymentparts::actionButton(u"Annuler"_s, theme::danger()))
    , m_submit(paymentparts::actionButton(u"Soumettre"_s, theme::primary()))
{
    setObjectName(u"purchaseShowPaymentPopUp"_s);
    const PurchaseTransactionModel& purchase = m_checkout.purchase;

    QVBoxLayout* column = paymentparts::scrollingColumn(this, kMinimumWidth);
    QToolButton* close = nullptr;
    column->addLayout(paymentparts::titleRow(u"Achat"_s, close));
    connect(close, &QToolButton::clicked, this, &PurchaseShowPaymentPopUp::onCancelClicked);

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
    const qsizetype lines = purchase.productList ? purchase.productList->size() : 0;
    blocks->addWidget(paymentparts::summaryPanel(
                          {
                              {u"Produit total"_s, QString::number(lines)},
                              {u"Prix Total"_s, xof(PurchaseStoring::subtotal(purchase))},
                              {u"Réduction"_s, xof(purchase.discountAmount)},
                              {u"Total"_s, xof(purchase.totalAmount)},
                          },
                          m_summary),
                      2);

    m_pages = new paymentparts::ProfilePages(content);
    column->addWidget(m_pages, 1);

    // Opening: nothing paid yet, so the whole total is due.
    m_received->setText(u"0"_s);
    onReceivedEdited(m_received->text());

    connect(m_received, &QLineEdit::textChanged, this, &PurchaseShowPaymentPopUp::onReceivedEdited);
    connect(m_cancel, &QPushButton::clicked, this, &PurchaseShowPaymentPopUp::onCancelClicked);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        QCoro::Task<bool> running = submit();
        Q_UNUSED(running) // runs on by itself; it checks that the page still exists
    });
    connect(&app.providers.profileDetailsProvider, &ProviderBase::changed, this,
            &PurchaseShowPaymentPopUp::refreshProfile);
    m_profileWatch = app.providers.profileDetailsProvider.watch();
    refreshProfile();
}

PurchaseShowPaymentPopUp::~PurchaseShowPaymentPopUp()
{
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    m_profileWatch.reset();
}

bool PurchaseShowPaymentPopUp::isReady() const
{
    return m_pages->showsContent();
}

QString PurchaseShowPaymentPopUp::summaryValue(const QString& caption) const
{
    const QLabel* label = m_summary.value(caption);
    return label != nullptr ? label->text() : QString();
}

void PurchaseShowPaymentPopUp::refreshProfile()
{
    m_pages->follow(m_app.providers.profileDetailsProvider);
}

void PurchaseShowPaymentPopUp::onReceivedEdited(const QString& text)
{
    // What does not read as an amount leaves the fields as they were; "Soumettre" refuses it.
    const std::optional<Money> received = ShowPaymentPopUp::receivedAmount(text);
    if (!received)
        return;
    const Money total = m_checkout.purchase.totalAmount;
    const SaleStoring::Payment paid = SaleStoring::payment(total, *received);
    const bool over = *received > total;
    m_change->setText(over ? paid.change.toString() : u"0"_s);
    m_due->setText(over ? u"0"_s : paid.due.toString());
}

void PurchaseShowPaymentPopUp::onCancelClicked()
{
    if (m_running)
        return;
    // The route may hold the page inside its sign-in guard.
    const QWidget* top = m_app.router.current();
    if (top == this || (top != nullptr && top->isAncestorOf(this)))
        m_app.router.pop();
}

QCoro::Task<bool> PurchaseShowPaymentPopUp::submit()
{
    if (m_running || m_stored)
        co_return false;
    AppContext& app = m_app;
    const std::optional<Money> received = ShowPaymentPopUp::receivedAmount(m_received->text());
    if (!received) {
        app.overlay.showError(QStringView(salecart::kInvalidAmount).toString());
        co_return false;
    }
    const SaleStoring::Payment paid =
        SaleStoring::payment(m_checkout.purchase.totalAmount, *received);
    if (m_checkout.purchase.customerType == u"Invité"_s && paid.due > Money()) {
        app.overlay.showError(u"Fonction non autorisé pour un invité"_s);
        co_return false;
    }

    QPointer<PurchaseShowPaymentPopUp> self(this);
    m_running = true;
    m_submit->setEnabled(false);
    app.overlay.showBusy(u"Chargment..."_s);
    loadPrinter(app.providers).loadPrinters();

    PurchaseStoring::Request request;
    request.purchase = m_checkout.purchase;
    request.supplierKey = m_checkout.supplier.storeKey;
    request.received = *received;
    request.paymentType = m_payment->currentText();
    // The storing outlives the page until it ends.
    const std::shared_ptr<PurchaseStoring> storing = m_storing;
    const Result<PurchaseTransactionModel> done = co_await storing->store(request);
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
    const PurchaseTransactionModel stored = earlier ? *storing->stored() : done.value();

    // The next purchase's number comes from the profile: it is read again before anything
    // else. The other reads follow behind the invoice.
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
    app.router.pushPage(new PurchaseInvoice(
        app, stored, profile != nullptr ? *profile : PersonalInformationModel(), true));
    co_return true;
}

} // namespace tq
