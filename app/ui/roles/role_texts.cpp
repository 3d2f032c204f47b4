/*
 * Holds the wording and button look the role dialogs share, and sorts the authentication service's
 * own refusals from failures to get a readable answer.
 */
#include "ui/roles/role_texts.h"

#include "routine/role_storing.h"
#include "ui/shell/overlay.h"
#include "ui/shell/theme.h"

using namespace Qt::StringLiterals;

namespace tq::roletexts {

ButtonDecoration primaryButton()
{
    ButtonDecoration decoration;
    decoration.background = theme::primary();
    return decoration;
}

QString passwordMask()
{
    return u"••••••••"_s;
}

bool isServiceRefusal(const Error& error)
{
    // Status 400 with EMAIL_EXISTS passes; status 0, or a code starting with HTTP_, does not.
    return error.status >= 400 && error.status < 500 && !error.code.startsWith(u"HTTP_"_s) &&
           error.code != u"INVALID_ANSWER"_s;
}

void showCreationFailure(Overlay& overlay, const Error& error)
{
    // A service refusal with neither code below gets this general text alone, without a message
    // bar.
    overlay.showError(u"Échec avec erreur"_s);
    if (error.code == u"WEAK_PASSWORD"_s)
        overlay.showMessageBar(u"Le mot de passe fourni est trop faible."_s);
    else if (error.code == u"EMAIL_EXISTS"_s)
        overlay.showMessageBar(u"Le compte existe déjà pour cet e-mail.."_s);
    else if (!isServiceRefusal(error))
        overlay.showMessageBar(error.message);
}

QString writeFailure(const Error& error)
{
    return error.message;
}

} // namespace tq::roletexts
