#pragma once

#include <QString>

class QWidget;

namespace tq {

struct AppContext;

// The purchase edit screen on a stored purchase of the shop, for pictures of it:
// "purchase-edit" gives the newest purchase of several lines reopened, "purchase-edit-payment"
// its payment page over it. Null for any other name.
QWidget* purchaseEditSample(AppContext& app, const QString& name);

} // namespace tq
