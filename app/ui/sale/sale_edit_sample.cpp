#include "ui/sale/sale_edit_sample.h"

#include "provider/provider_scope.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/app_context.h"

using namespace Qt::StringLiterals;

namespace tq {

QWidget* saleEditSample(AppContext& app, const QString& name)
{
    const bool payment = name == u"sale-edit-payment"_s;
    if (!payment && name != u"sale-edit"_s)
        return nullptr;
    return editsample::newestRecord<SaleTransactionModel, SaleEdit>(
        app.providers.transitionProvider,
        [&app](const SaleTransactionModel& sale) { return new SaleEdit(app, sale); }, payment);
}

} // namespace tq
