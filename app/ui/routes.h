#pragma once

#include <QString>
#include <QVariant>

namespace tq {

struct AppContext;

// The table of named routes: every screen joins it with one line in routes.cpp.
void registerRoutes(AppContext& app);

// The report tab that "/reports" opens: the argument's text, "Ventes" without one.
QString reportTabOf(const QVariant& argument);

} // namespace tq
