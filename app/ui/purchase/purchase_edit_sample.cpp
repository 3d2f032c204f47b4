/*
 * Makes the sample screens by handing the purchase provider and the base name "purchase-edit" to
 * the newestRecord() template, with PurchaseEdit as the screen to open.
 */
#include "ui/purchase/purchase_edit_sample.h"

#include "provider/provider_scope.h"
#include "ui/purchase/purchase_edit.h"
#include "ui/sale/sale_edit_sample.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

QWidget* purchaseEditSample(AppContext& app, const QString& name)
{
    return editsample::newestRecord<PurchaseEdit>(app, name, u"purchase-edit"_s,
                                                  app.providers.purchaseTransitionProvider);
}

} // namespace tq
