#pragma once

#include <QString>

class QWidget;

namespace tq {

struct AppContext;

// The sale edit screen on a stored sale of the shop, for pictures of it: "sale-edit" gives the
// newest sale of several lines reopened, "sale-edit-payment" its payment page over it. Null for
// any other name.
QWidget* saleEditSample(AppContext& app, const QString& name);

} // namespace tq
