#include "ui/purchase/purchase_edit_sample.h"

#include "provider/provider_scope.h"
#include "ui/purchase/purchase_edit.h"
#include "ui/sale/sale_edit_sample.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

QWidget* purchaseEditSample(AppContext& app, const QString& name)
{
    const bool payment = name == u"purchase-edit-payment"_s;
    if (!payment && name != u"purchase-edit"_s)
        return nullptr;
    return editsample::newestRecord<PurchaseTransactionModel, PurchaseEdit>(
        app.providers.purchaseTransitionProvider,
        [&app](const PurchaseTransactionModel& purchase) {
            return new PurchaseEdit(app, purchase);
        },
        payment);
}

} // namespace tq
