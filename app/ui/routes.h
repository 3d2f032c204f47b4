#pragma once

#include <QString>
#include <QVariant>

namespace tq {

struct AppContext;

// The table of named routes: every screen joins it with one line in routes.cpp.
void registerRoutes(AppContext& app);

// The report tab that "/reports" opens: the argument's text, "Ventes" without one.
QString reportTabOf(const QVariant& argument);
// The text "/reports" gives its screen: the argument's text, "null" without one, so that the
// screen opens on the first report the role may read.
QString reportArgumentOf(const QVariant& argument);

} // namespace tq
