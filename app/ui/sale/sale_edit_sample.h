#pragma once

#include "provider/provider.h"
#include "repository/collection_read.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tq {

struct AppContext;

// The sale edit screen on a stored sale of the shop, for pictures of it: "sale-edit" gives the
// newest sale of several lines reopened, "sale-edit-payment" its payment page over it. Null for
// any other name.
QWidget* saleEditSample(AppContext& app, const QString& name);

namespace editsample {

// For the sample `name`: a page holding the edit screen `Screen` of the newest stored record of
// more than two lines (else the newest), once `records` are read; for `sample` followed by
// "-payment", the screen's "Paiement" once its cart is loaded. Null when `name` is neither.
template <class Screen, class Record>
QWidget* newestRecord(AppContext& app, const QString& name, const QString& sample,
                      Provider<RecordList<Record>>& records)
{
    const bool pay = name == sample + QStringLiteral("-payment");
    if (!pay && name != sample)
        return nullptr;
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto watch = std::make_shared<ProviderWatch>(records.watch());
    auto opened = std::make_shared<bool>(false);
    const auto show = [&app, &records, layout, pay, watch, opened] {
        const RecordList<Record>* stored = records.data();
        if (!stored || *opened)
            return;
        *opened = true;
        const Record* chosen = nullptr;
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
        auto* edit = new Screen(app, *chosen);
        layout->addWidget(edit);
        if (!pay)
            return;
        auto* poll = new QTimer(edit);
        QObject::connect(poll, &QTimer::timeout, edit, [edit, poll] {
            if (!edit->isLoaded())
                return;
            poll->stop();
            edit->onPaymentClicked();
        });
        poll->start(50);
    };
    QObject::connect(&records, &ProviderBase::changed, holder, show);
    show();
    return holder;
}

} // namespace editsample

} // namespace tq
