#pragma once

#include <QString>

class QWidget;

namespace tq {

struct AppContext;

// The due list with a collection dialog open, for pictures of it: "due-changed" types an
// amount on the first buyer's opening balance, then lowers that balance as another till would:
// the dialog shows the new total, change and rest with its notice. Null for any other name.
QWidget* dueSample(AppContext& app, const QString& name);

} // namespace tq
