/*
 * Works out the change or the rest due as the paid amount is typed, starting from what the stored
 * record had already received. Each text passes through paidAmount() and workOut(), and the result
 * fills the two read-only fields and m_dueAmount. Submitting ends in a message, either the
 * subclass's refusal or the notice that nothing was stored.
 */
#include "ui/sale/edit_payment_page.h"

#include "ui/shell/app_context.h"
#include "ui/shell/overlay.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tq {

// One of the two figures is always zero. For a total of 1000, 1200 paid gives a change of 200 and
// nothing due, 700 paid gives a rest of 300, and 1000 paid takes the second path with a rest of
// zero.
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

namespace {

PaymentFormSide formSide(const EditPaymentTexts& texts)
{
    PaymentFormSide form;
    form.objectName = texts.objectName;
    form.title = u"Créer un paiement"_s;
    form.note = texts.note;
    form.amountCaption = texts.paidLabel;
    form.amountHint = texts.paidHint;
    form.changeCaption = u"Montant de la monnaie rendue"_s;
    form.dueCaption = u"Montant dû (Total à payer)"_s;
    form.summary = texts.summary;
    form.flush = true;
    return form;
}

} // namespace

EditPaymentPage::EditPaymentPage(AppContext& app, const EditPaymentTexts& texts, Money total,
                                 Money previousPaid, QWidget* parent)
    : PaymentFormPage(app, formSide(texts), parent)
    , m_total(total)
    , m_unchanged(texts.unchanged)
{
    // Opening: what was paid on the stored record, set against the edited total.
    paidField()->setText(previousPaid.toString());
    // Called by hand because the signal is connected only afterwards, so the setText() above does
    // not reach it.
    onPaidEdited(paidField()->text());

    connect(paidField(), &QLineEdit::textChanged, this, &EditPaymentPage::onPaidEdited);
    connect(submitButton(), &QPushButton::clicked, this, &EditPaymentPage::onSubmitClicked);
}

EditPaymentPage::~EditPaymentPage() = default;

void EditPaymentPage::onPaidEdited(const QString& text)
{
    const std::optional<Money> paid = paidAmount(text);
    // The fields and m_dueAmount keep the result of the last readable amount.
    if (!paid)
        return;
    const Outcome outcome = workOut(m_total, *paid);
    changeField()->setText(outcome.change);
    dueField()->setText(outcome.due);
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

} // namespace tq
