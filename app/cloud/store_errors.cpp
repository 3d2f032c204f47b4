/*
 * Turns the status of a failed write into an error with a code, a French text for the user and
 * that status, which callers can still test.
 */
#include "cloud/store_errors.h"

using namespace Qt::StringLiterals;

namespace tq {

Error diskFullError()
{
    return {u"DISK_FULL"_s,
            u"Le disque du magasin est plein : libérez de la place, rien n'a été enregistré."_s,
            kDiskFullStatus};
}

Error refusedWrite(int status)
{
    if (status == kDiskFullStatus)
        return diskFullError();
    if (status == 401)
        return {u"PERMISSION_DENIED"_s,
                u"Enregistrement refusé par la base de données : accès non autorisé."_s, status};
    return {u"WRITE_FAILED"_s, u"L’enregistrement a échoué (erreur %1)."_s.arg(status), status};
}

} // namespace tq
