#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tq {

struct AppContext;

// The due list with a collection dialog open, for pictures of it: "due-changed" types an
// amount on the first buyer's opening balance, then lowers that balance as another till would:
// the dialog shows the new total, change and rest with its notice. Null for any other name.
// `otherTill` writes a party's new balance (its store key, the balance) behind the screen.
using OtherTill = std::function<void(QString, QString)>;
QWidget* dueSample(AppContext& app, const QString& name, OtherTill otherTill);

} // namespace tq
