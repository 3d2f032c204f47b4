#pragma once

#include <QStringList>

namespace tq {

class MyApp;

// A look at one screen for a person: signs a demo account up on the embedded store, loads a
// sample shop into its node, opens a route (or a sample screen without one) and writes the
// window to a PNG. Asked for with
//   --screenshot FILE [--route ROUTE | --sample NAME] [--shop FILE.json]
// Gives false when the arguments do not ask for it.
bool startScreenshot(MyApp& root, const QStringList& arguments);

} // namespace tq
