#pragma once

#include <QString>

class QWidget;

namespace tq {

struct AppContext;

// The purchase screen with a filled cart, for pictures of it: "purchase-cart" gives a supplier,
// a few products scanned by code, a line with serial numbers and a discount; "purchase-payment"
// gives the same cart's payment page. Null for any other name.
QWidget* purchaseSample(AppContext& app, const QString& name);

} // namespace tq
