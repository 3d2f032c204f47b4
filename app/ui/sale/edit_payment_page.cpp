#include "ui/sale/edit_payment_page.h"

#include "provider/provider_scope.h"
#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"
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

EditPaymentPage::Outcome EditPaymentPage::workOut(Money total, Money paid)
{
    if (paid > total)
        return {(paid - total).toString(), u"0"_s, Money()};
    const Money rest = total - paid;
    return {u"0"_s, rest.toString(), rest};
}

std::optional<Money> EditPaymentPage::paidAmount(const QString& text)
{
    const std::optional<Money> amount = Money::parse(text.trimmed(), Money::Grammar::Typed);
    if (!amount || *amount < Money())
        return std::nullopt;
    return amount;
}

EditPaymentPage::EditPaymentPage(AppContext& app, const EditPaymentTexts& texts, Money total,
                                 Money previousPaid, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_total(total)
    , m_unchanged(texts.unchanged)
    , m_note(new QLabel(texts.note))
    , m_paid(paymentparts::amountField(texts.paidHint, false))
    , m_change(paymentparts::amountField(u"Montant de la monnaie rendue"_s, true))
    , m_due(paymentparts::amountField(u"Montant dû (Total à payer)"_s, true))
    , m_payment(new QComboBox)
    , m_cancel(paymentparts::actionButton(u"Annuler"_s, theme::danger()))
    , m_submit(paymentparts::actionButton(u"Soumettre"_s, theme::primary()))
{
    setObjectName(texts.objectName);
    QVBoxLayout* column = paymentparts::scrollingColumn(this, kMinimumWidth);
    QToolButton* close = nullptr;
    column->addLayout(paymentparts::titleRow(u"Créer un paiement"_s, close));
    connect(close, &QToolButton::clicked, this, &EditPaymentPage::onCancelClicked);
    m_note->setObjectName(u"previewNote"_s);
    m_note->setWordWrap(true);
    m_note->setFont(theme::font(theme::manrope(), 14, QFont::DemiBold));
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, theme::danger());
    m_note->setPalette(palette);
    column->addWidget(m_note);
    column->addSpacing(8);

    auto* content = new QWidget;
    auto* blocks = new QHBoxLayout(content);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(24);
    m_payment->addItems(paymentparts::paymentMethods());
    m_payment->setFixedHeight(40);
    blocks->addWidget(paymentparts::entryPanel({{texts.paidLabel, m_paid},
                                                {u"Montant de la monnaie rendue"_s, m_change},
                                                {u"Montant dû (Total à payer)"_s, m_due},
                                                {u"Type de paiement"_s, m_payment}},
                                               m_cancel, m_submit),
                      3);
    blocks->addWidget(paymentparts::summaryPanel(texts.summary, m_summary), 2);
    m_pages = new paymentparts::ProfilePages(content);
    column->addWidget(m_pages, 1);

    // Opening: what was paid on the stored record, set against the edited total.
    m_paid->setText(previousPaid.toString());
    onPaidEdited(m_paid->text());

    connect(m_paid, &QLineEdit::textChanged, this, &EditPaymentPage::onPaidEdited);
    connect(m_cancel, &QPushButton::clicked, this, &EditPaymentPage::onCancelClicked);
    connect(m_submit, &QPushButton::clicked, this, &EditPaymentPage::onSubmitClicked);
    Provider<PersonalInformationModel>& profile = app.providers.profileDetailsProvider;
    connect(&profile, &ProviderBase::changed, this,
            [this] { m_pages->follow(m_app.providers.profileDetailsProvider); });
    m_profileWatch = profile.watch();
    m_pages->follow(profile);
}

EditPaymentPage::~EditPaymentPage()
{
    disconnect(&m_app.providers.profileDetailsProvider, nullptr, this, nullptr);
    m_profileWatch.reset();
}

bool EditPaymentPage::isReady() const
{
    return m_pages->showsContent();
}

QString EditPaymentPage::summaryValue(const QString& caption) const
{
    const QLabel* label = m_summary.value(caption);
    return label != nullptr ? label->text() : QString();
}

void EditPaymentPage::onPaidEdited(const QString& text)
{
    const std::optional<Money> paid = paidAmount(text);
    if (!paid)
        return;
    const Outcome outcome = workOut(m_total, *paid);
    m_change->setText(outcome.change);
    m_due->setText(outcome.due);
    m_dueAmount = outcome.dueAmount;
}

void EditPaymentPage::onSubmitClicked()
{
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        m_app.overlay.showError(refused);
        return;
    }
    // A preview: the stored record, its stock, dues and journal stay as they are.
    m_app.overlay.showInfo(m_unchanged);
}

void EditPaymentPage::onCancelClicked()
{
    const QWidget* top = m_app.router.current();
    if (top == this || (top != nullptr && top->isAncestorOf(this)))
        m_app.router.pop();
}

} // namespace tq
