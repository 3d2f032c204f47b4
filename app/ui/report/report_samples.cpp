/*
 * Builds a report screen chosen by name and has its details dialog open by itself once there is
 * data. The screen is returned at once, with its opening tied to the providers' change signals.
 * The first change that finds the screen ready sets a shared flag and queues the opening for a
 * later turn of the event loop.
 */
#include "ui/report/report_samples.h"

#include "provider/provider_scope.h"
#include "ui/report/ledger_screen.h"
#include "ui/report/loss_profit_screen.h"
#include "ui/shell/app_context.h"

#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The row of the party with the most records among those of `type`.
int busiestRow(LedgerScreen* screen, const QString& type, const ProviderScope& providers)
{
    // Chosen before any row is read, since the result is a place in the list shown for this type.
    screen->selectType(type);
    const bool supplier = type == u"Fournisseur"_s;
    QHash<QString, int> counts;
    if (supplier && providers.purchaseTransitionProvider.data()) {
        for (const PurchaseTransactionModel& purchase :
             providers.purchaseTransitionProvider.data()->records)
            ++counts[purchase.customerPhone];
    } else if (providers.transitionProvider.data()) {
        for (const SaleTransactionModel& sale : providers.transitionProvider.data()->records)
            ++counts[sale.customerPhone];
    }
    const QList<CustomerModel>& parties = providers.allCustomerProvider.data()->records;
    int best = 0;
    // Below zero, so a party without records can still be picked. Ties keep the earlier row:
    // counts of 2, 5 and 5 give row 1.
    int most = -1;
    for (int row = 0; row < screen->model()->rowCount(); ++row) {
        const QString name = screen->model()->text(row, 1);
        // Records are counted by phone but a row is matched by name, so the party list links the
        // two. Where parties share a name, the highest count among them stands.
        for (const CustomerModel& party : parties) {
            if (party.customerName == name && counts.value(party.phoneNumber) > most) {
                most = counts.value(party.phoneNumber);
                best = row;
            }
        }
    }
    return best;
}

} // namespace

QWidget* reportSample(AppContext& app, const QString& name)
{
    ProviderScope& providers = app.providers;
    // Shared because the connected lambdas outlive this call and must see the same flag.
    auto done = std::make_shared<bool>(false);
    if (name == u"ledgerDetails"_s || name == u"ledgerSupplierDetails"_s) {
        auto* screen = new LedgerScreen(app);
        const QString type = name == u"ledgerDetails"_s ? u"Tout"_s : u"Fournisseur"_s;
        // `providers` is captured by reference, so the app context must outlive the screen.
        const auto open = [screen, &providers, done, type] {
            if (*done || !screen->model() || !screen->canShowDetails(0))
                return;
            *done = true;
            // Deferred so that the other slots of this change run before the dialog opens. With
            // the screen as context, the call is dropped if the screen is destroyed; the model is
            // tested again because it may have gone meanwhile.
            QTimer::singleShot(0, screen, [screen, &providers, type] {
                if (screen->model())
                    screen->showDetails(busiestRow(screen, type, providers));
            });
        };
        // Whichever provider delivers last can trigger the opening. The casts give the list a
        // single element type.
        for (ProviderBase* provider :
             {static_cast<ProviderBase*>(&providers.allCustomerProvider),
              static_cast<ProviderBase*>(&providers.transitionProvider),
              static_cast<ProviderBase*>(&providers.purchaseTransitionProvider),
              static_cast<ProviderBase*>(&providers.profileDetailsProvider)})
            QObject::connect(provider, &ProviderBase::changed, screen, open);
        return screen;
    }
    if (name == u"lossProfitDetails"_s) {
        auto* screen = new LossProfitScreen(app);
        QObject::connect(&providers.transitionProvider, &ProviderBase::changed, screen,
                         [screen, done] {
                             // An empty list leaves the flag unset, so a later change tries again.
                             if (*done || !screen->model() || screen->model()->rowCount() == 0)
                                 return;
                             *done = true;
                             QTimer::singleShot(0, screen, [screen] { screen->showDetails(0); });
                         });
        return screen;
    }
    return nullptr;
}

} // namespace tq
