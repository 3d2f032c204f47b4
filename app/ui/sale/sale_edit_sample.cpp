/*
 * Opens the sale edit screen on a stored sale by passing the records of transitionProvider to the
 * shared newestRecord template.
 */
#include "ui/sale/sale_edit_sample.h"

#include "provider/provider_scope.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

QWidget* saleEditSample(AppContext& app, const QString& name)
{
    return editsample::newestRecord<SaleEdit>(app, name, u"sale-edit"_s,
                                              app.providers.transitionProvider);
}

} // namespace tq
