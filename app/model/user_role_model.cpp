/*
 * Reads a sub-user's role record and writes it back. One table pairs each grant's JSON key with
 * its member of Permissions, and both fromJson() and toFields() walk it, so a grant added there is
 * read and written alike. fromOwnRoleAnswer() sits on top: it sorts a database answer into no
 * role, a role or an error, and parses the record only once the other cases are ruled out.
 */
#include "model/user_role_model.h"

#include "model/record_json.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kRole = u"Rôle"_s;

using Grant = bool Permissions::*;

struct PermissionKey {
    QString key;
    Grant member;
    bool required; // absent fails; otherwise absent reads as refused
};

// The fifteen grants as the records name them. Four of them may be missing from a record, and
// then read as refused.
const QList<PermissionKey>& permissionKeys()
{
    // The order of the entries matters twice: the grants are written in it, and when several
    // required ones are missing, the first in it is the one reported.
    static const QList<PermissionKey> keys = {
        {u"salePermission"_s, &Permissions::salePermission, true},
        {u"partiesPermission"_s, &Permissions::partiesPermission, true},
        {u"purchasePermission"_s, &Permissions::purchasePermission, true},
        {u"productPermission"_s, &Permissions::productPermission, true},
        {u"profileEditPermission"_s, &Permissions::profileEditPermission, true},
        {u"addExpensePermission"_s, &Permissions::addExpensePermission, false},
        {u"lossProfitPermission"_s, &Permissions::lossProfitPermission, true},
        {u"dueListPermission"_s, &Permissions::dueListPermission, true},
        {u"stockPermission"_s, &Permissions::stockPermission, true},
        {u"reportsPermission"_s, &Permissions::reportsPermission, true},
        {u"salesListPermission"_s, &Permissions::salesListPermission, true},
        {u"purchaseListPermission"_s, &Permissions::purchaseListPermission, true},
        {u"dailyTransActionPermission"_s, &Permissions::dailyTransActionPermission, false},
        {u"incomePermission"_s, &Permissions::incomePermission, false},
        {u"ledgerPermission"_s, &Permissions::ledgerPermission, false},
    };
    return keys;
}

} // namespace

Result<UserRoleModel> UserRoleModel::fromJson(const QJsonObject& json)
{
    recordjson::RecordReader r(json, kRole);
    UserRoleModel role;
    role.email = r.requiredText(u"email"_s);
    role.userTitle = r.requiredText(u"userTitle"_s);
    role.databaseId = r.requiredText(u"databaseId"_s);
    for (const PermissionKey& p : permissionKeys())
        role.permissions.*p.member = p.required ? r.requiredFlag(p.key) : r.flagOr(p.key, false);
    role.userRoleName = r.optionalText(u"userRoleName"_s);
    // Only its presence is kept: the text never enters the record.
    role.hasStoredPassword = r.optionalText(u"mdp"_s).has_value();
    return r.finish(std::move(role));
}

Result<UserRoleModel> UserRoleModel::fromJson(const QJsonValue& json)
{
    // Checked first because toObject() gives an empty object for a value of another kind, which
    // would then be reported as a missing email.
    if (!json.isObject())
        return recordjson::notARecord(kRole);
    return fromJson(json.toObject());
}

Result<std::optional<UserRoleModel>>
UserRoleModel::fromOwnRoleAnswer(int status, const QJsonValue& body, const QString& uid)
{
    // Checked before the body, so that a 404 with a null body is an error and not an account
    // without a role.
    if (status != 200)
        return Error{u"ROLE_LOOKUP_FAILED"_s,
                     u"Impossible de vérifier le rôle de ce compte (erreur %1). "
                     u"Réessayez plus tard."_s.arg(status),
                     status};
    // Undefined means there is no JSON value at all, while null is a real answer; treating them
    // alike would turn an unreadable reply into an owner's account.
    if (body.isUndefined())
        return Error{u"INVALID_ANSWER"_s,
                     u"Réponse illisible de la base de données pour le rôle de ce compte."_s,
                     status};
    if (body.isNull())
        return std::optional<UserRoleModel>();
    Result<UserRoleModel> role = fromJson(body);
    if (!role)
        return role.error();
    // The key is not read from the record, so the caller's `uid` supplies it.
    role.value().roleKey = uid;
    return std::optional<UserRoleModel>(std::move(role).value());
}

JsonFields UserRoleModel::toFields() const
{
    JsonFields fields = {
        {u"email"_s, email},
        {u"userTitle"_s, userTitle},
        {u"databaseId"_s, databaseId},
    };
    // The name goes in just before one given grant, so the keys run purchaseListPermission,
    // userRoleName, dailyTransActionPermission. If that entry left the table, the name would no
    // longer be written. An absent name still adds its key, with null.
    for (const PermissionKey& p : permissionKeys()) {
        // The stored order has the role's name among the grants.
        if (p.member == &Permissions::dailyTransActionPermission)
            fields.append({u"userRoleName"_s, recordjson::optionalValue(userRoleName)});
        fields.append({p.key, permissions.*p.member});
    }
    fields.append(recordjson::timeField());
    return fields;
}

QJsonObject UserRoleModel::toJson() const
{
    return recordjson::toObject(toFields());
}

} // namespace tq
