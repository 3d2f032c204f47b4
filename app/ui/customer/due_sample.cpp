/*
 * Sets up a due list page whose collection dialog shows a balance that changed after an amount was
 * typed. dueSample() waits for the provider to have data, then openChanged() opens the dialog,
 * types half the balance and has otherTill write a lower one. The typing must come first, so that
 * the change meets figures already worked out.
 */
#include "ui/customer/due_sample.h"

#include "core/money.h"
#include "provider/provider_scope.h"
#include "ui/customer/due_list.h"
#include "ui/customer/show_due_payment_pop_up.h"
#include "ui/shell/app_context.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

void openChanged(AppContext& app, QWidget* page, const OtherTill& otherTill)
{
    const RecordList<CustomerModel>* parties = app.providers.allCustomerProvider.data();
    if (parties == nullptr)
        return;
    for (const CustomerModel& party : parties->records) {
        const std::optional<Money> balance =
            Money::parse(party.remainedBalance, Money::Grammar::Stored);
        // Passes over suppliers, balances that do not parse and those under 100. If no party is
        // left, no dialog opens.
        if (party.type == u"Fournisseur"_s || !balance || *balance < Money::fromWhole(100))
            continue;
        auto* dialog = new ShowDuePaymentPopUp(app, party, page->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        const Money half = Money::fromWhole(balance->toWhole(Rounding::TowardZero) / 2);
        // As typed: the figures are worked out for the due shown.
        const QString typed = QString::number(half.toWhole(Rounding::TowardZero));
        dialog->receivedField()->setText(typed);
        // QLineEdit::setText() does not emit textEdited, so the signal is sent by hand to make the
        // dialog react as it would to typing.
        Q_EMIT dialog->receivedField()->textEdited(typed);
        // Whole-number arithmetic: a balance of 1001 has 500 typed and is then lowered to 3003 / 4
        // = 750.
        const QString lowered = QString::number(balance->toWhole(Rounding::TowardZero) * 3 / 4);
        otherTill(party.storeKey, lowered);
        return;
    }
}

} // namespace

QWidget* dueSample(AppContext& app, const QString& name, OtherTill otherTill)
{
    if (name != u"due-changed"_s)
        return nullptr;
    auto* page = new DueList(app);
    // Shared between the copies of the lambda, so later changes, including the one otherTill
    // causes, do not open a second dialog.
    auto done = std::make_shared<bool>(false);
    AppContext* context = &app;
    QObject::connect(&app.providers.allCustomerProvider, &ProviderBase::changed, page,
                     [context, page, done, otherTill] {
                         if (*done || context->providers.allCustomerProvider.data() == nullptr)
                             return;
                         *done = true;
                         // With page as its context, the timer does nothing if the page is deleted
                         // within the 300 ms.
                         QTimer::singleShot(300, page, [context, page, otherTill] {
                             openChanged(*context, page, otherTill);
                         });
                     });
    return page;
}

} // namespace tq
