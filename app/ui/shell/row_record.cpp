/*
 * Supplies the text for a vanished record, which findOrReport() displays through reportGone() when
 * its lookup fails.
 */
#include "ui/shell/row_record.h"

#include "ui/shell/overlay.h"

using namespace Qt::StringLiterals;

namespace tq::rowrecord {

QString goneText()
{
    return u"Cet enregistrement n'existe plus."_s;
}

void reportGone(Overlay& overlay)
{
    overlay.showError(goneText());
}

} // namespace tq::rowrecord
