#pragma once

#include <QString>

class QWidget;

namespace tq {

struct AppContext;

// The sale screen with a filled cart, for pictures of it: "pos-cart" gives a few products
// scanned by code, a serial line, service charge, VAT and discount; "pos-payment" the same
// cart's payment page; "pos-serial-scan" the serial picker after a scan that names none of its
// numbers. Null for any other name.
QWidget* posSaleSample(AppContext& app, const QString& name);

} // namespace tq
