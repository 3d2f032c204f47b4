#pragma once

#include <QString>

class QWidget;

namespace tq {

struct AppContext;

// The report screens with a details dialog open, for pictures of them: "ledgerDetails" (the
// buyer with the most sales), "ledgerSupplierDetails" (the supplier with the most purchases)
// and "lossProfitDetails" (the newest sale). Null for any other name.
QWidget* reportSample(AppContext& app, const QString& name);

} // namespace tq
