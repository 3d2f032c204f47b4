#include "ui/sale/sale_edit_sample.h"

#include "provider/provider_scope.h"
#include "ui/sale/sale_edit.h"
#include "ui/shell/app_context.h"

#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace tq {

QWidget* saleEditSample(AppContext& app, const QString& name)
{
    const bool payment = name == u"sale-edit-payment"_s;
    if (!payment && name != u"sale-edit"_s)
        return nullptr;
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    Provider<RecordList<SaleTransactionModel>>& sales = app.providers.transitionProvider;
    auto watch = std::make_shared<ProviderWatch>(sales.watch());
    auto opened = std::make_shared<bool>(false);
    const auto open = [&app, &sales, layout, payment, watch, opened] {
        const RecordList<SaleTransactionModel>* stored = sales.data();
        if (!stored || *opened)
            return;
        *opened = true;
        // The newest sale of several lines, else the newest one.
        const SaleTransactionModel* chosen = nullptr;
        for (auto it = stored->records.crbegin(); it != stored->records.crend(); ++it) {
            if (!chosen)
                chosen = &*it;
            if (it->productList && it->productList->size() > 2) {
                chosen = &*it;
                break;
            }
        }
        if (!chosen)
            return;
        auto* edit = new SaleEdit(app, *chosen);
        layout->addWidget(edit);
        if (!payment)
            return;
        // "Payment" once the cart is rebuilt.
        auto* poll = new QTimer(edit);
        QObject::connect(poll, &QTimer::timeout, edit, [edit, poll] {
            if (!edit->isLoaded())
                return;
            poll->stop();
            edit->onPaymentClicked();
        });
        poll->start(50);
    };
    QObject::connect(&sales, &ProviderBase::changed, holder, open);
    open();
    return holder;
}

} // namespace tq
