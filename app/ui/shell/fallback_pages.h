#pragma once

#include <QWidget>

namespace tq {

class Router;

// Stands in for a guarded screen while nobody is signed in: "Vous devez vous connecter."
// with "Se connecter", which replaces the page by "/login".
class SignInRequiredPage final : public QWidget {
    Q_OBJECT

public:
    explicit SignInRequiredPage(Router& router, QWidget* parent = nullptr);
};

// The page of a route name outside the table: "ERREUR DETECTÉE..." with "RETOUR", which
// replaces the page by "/login".
class RouteErrorPage final : public QWidget {
    Q_OBJECT

public:
    explicit RouteErrorPage(Router& router, QWidget* parent = nullptr);
};

} // namespace tq
