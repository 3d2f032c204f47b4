#pragma once

#include "core/result.h"
#include "ui/shell/shared_widgets.h"

#include <QString>

namespace tq {

class Overlay;

namespace roletexts {

// The blue box of the dialogs' full-width buttons.
ButtonDecoration primaryButton();

// What stands for a stored password: the same whatever its characters and length.
QString passwordMask();

// Whether the authentication service itself refused (a code of its own), as opposed to no
// answer or an answer that could not be read.
bool isServiceRefusal(const Error& error);

// An account that could not be made for a new role: "Échec avec erreur", and in the message bar
// what the owner can act on.
void showCreationFailure(Overlay& overlay, const Error& error);

// The text for a role write the store refused or never answered.
QString writeFailure(const Error& error);

} // namespace roletexts

} // namespace tq
