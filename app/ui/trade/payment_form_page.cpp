/*
 * Lays out the frame that payment pages share: a title row with its cross, an optional note, the
 * entry panel and the summary beside it. The constructor builds it once from a PaymentFormSide,
 * then follows the shop profile provider, whose changes go through refreshProfile() to the
 * ProfilePages holding both panels. Nothing here works out an amount or stores a record: a derived
 * page fills the change and due fields and connects the submit button itself.
 */
#include "ui/trade/payment_form_page.h"

#include "provider/provider_scope.h"
#include "ui/invoice/invoice_sheet.h"
#include "ui/shell/app_context.h"
#include "ui/shell/payment_parts.h"
#include "ui/shell/router.h"
#include "ui/shell/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kMinimumWidth = 750;

} // namespace

SummaryRows tradeSummary(qsizetype lines, const QString& subtotalCaption, Money subtotal,
                         const QList<QPair<QString, Money>>& charges, Money discount, Money total)
{
    // Counts lines, not units: five pieces of one product on a single line give 1. With two
    // charges the result has six rows: count, subtotal, both charges, discount, total.
    SummaryRows rows{{u"Produit total"_s, QString::number(lines)},
                     {subtotalCaption, screenAmount(subtotal)}};
    for (const auto& [caption, amount] : charges)
        rows.append({caption, screenAmount(amount)});
    rows.append({u"Réduction"_s, screenAmount(discount)});
    rows.append({u"Total"_s, screenAmount(total)});
    return rows;
}

PaymentFormPage::PaymentFormPage(AppContext& app, const PaymentFormSide& side, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_amount(paymentparts::amountField(side.amountHint, false))
    , m_change(paymentparts::amountField(u"Montant de la monnaie rendue"_s, true))
    , m_due(paymentparts::amountField(u"Montant dû (Total à payer)"_s, true))
    , m_payment(new QComboBox)
    , m_cancel(paymentparts::actionButton(u"Annuler"_s, theme::danger()))
    , m_submit(paymentparts::actionButton(u"Soumettre"_s, theme::primary()))
{
    setObjectName(side.objectName);
    QVBoxLayout* column = paymentparts::scrollingColumn(this, kMinimumWidth);
    QToolButton* close = nullptr;
    column->addLayout(paymentparts::titleRow(side.title, close));
    // The cross and "Annuler" both end in the virtual onCancelClicked(), so an override that
    // refuses to leave, as during a booking, governs both.
    connect(close, &QToolButton::clicked, this, [this] { onCancelClicked(); });
    // Without a note m_note stays null, and so does what noteLabel() returns.
    if (!side.note.isEmpty()) {
        m_note = new QLabel(side.note);
        m_note->setObjectName(u"previewNote"_s);
        m_note->setWordWrap(true);
        m_note->setFont(theme::font(theme::manrope(), 14, QFont::DemiBold));
        QPalette palette = m_note->palette();
        palette.setColor(QPalette::WindowText, theme::danger());
        m_note->setPalette(palette);
        column->addWidget(m_note);
        column->addSpacing(8);
    }

    auto* content = new QWidget;
    auto* blocks = new QHBoxLayout(content);
    if (side.flush)
        blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(24);
    m_payment->addItems(paymentparts::paymentMethods());
    m_payment->setFixedHeight(40);
    blocks->addWidget(paymentparts::entryPanel({{side.amountCaption, m_amount},
                                                {side.changeCaption, m_change},
                                                {side.dueCaption, m_due},
                                                {u"Type de paiement"_s, m_payment}},
                                               m_cancel, m_submit),
                      3);
    blocks->addWidget(paymentparts::summaryPanel(side.summary, m_summary), 2);
    m_pages = new paymentparts::ProfilePages(content);
    column->addWidget(m_pages, 1);

    connect(m_cancel, &QPushButton::clicked, this, [this] { onCancelClicked(); });
    // Connected before the watch is taken, so no change signalled from then on is missed; the
    // direct call below covers a profile that was already read and may signal nothing.
    connect(&app.providers.profileDetailsProvider, &ProviderBase::changed, this,
            &PaymentFormPage::refreshProfile);
    m_profileWatch = app.providers.profileDetailsProvider.watch();
    refreshProfile();
}

PaymentFormPage::~PaymentFormPage()
{
    // Cut off first, so that nothing signalled while the watch is released reaches a page being
    // destroyed.
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    m_profileWatch.reset();
}

bool PaymentFormPage::isReady() const
{
    return m_pages->showsContent();
}

QString PaymentFormPage::summaryValue(const QString& caption) const
{
    // A caption absent from the summary gives a null label, hence an empty string.
    const QLabel* label = m_summary.value(caption);
    return label != nullptr ? label->text() : QString();
}

void PaymentFormPage::refreshProfile()
{
    m_pages->follow(m_app.providers.profileDetailsProvider);
}

void PaymentFormPage::onCancelClicked()
{
    // The route may hold the page inside its sign-in guard.
    const QWidget* top = m_app.router.current();
    // Pops only when this page is on top, directly or inside its guard; otherwise a late click
    // would close some other screen.
    if (top == this || (top != nullptr && top->isAncestorOf(this)))
        m_app.router.pop();
}

} // namespace tq
