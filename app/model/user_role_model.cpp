#include "model/user_role_model.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kInvalidRecord = u"INVALID_RECORD"_s;

Error invalid(const QString& what)
{
    return {kInvalidRecord, u"Rôle illisible : "_s + what, 0};
}

Error missing(const QString& key)
{
    return invalid(u"la valeur « %1 » manque."_s.arg(key));
}

// The database never stores a null, so a null reads as an absent value.
bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

Result<QString> requiredText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return missing(key);
    if (!value.isString())
        return invalid(u"la valeur « %1 » doit être un texte."_s.arg(key));
    return value.toString();
}

Result<std::optional<QString>> optionalText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value))
        return std::optional<QString>();
    if (!value.isString())
        return invalid(u"la valeur « %1 » doit être un texte."_s.arg(key));
    return std::optional<QString>(value.toString());
}

// `fallback`: the value of an absent flag; none means the flag is required.
Result<bool> flag(const QJsonObject& json, const QString& key, std::optional<bool> fallback)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value)) {
        if (fallback)
            return *fallback;
        return missing(key);
    }
    if (!value.isBool())
        return invalid(u"la valeur « %1 » doit être vrai ou faux."_s.arg(key));
    return value.toBool();
}

bool isWholeNumber(const QJsonValue& value)
{
    // toInteger() gives its default for anything that is not a whole qint64.
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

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
    UserRoleModel role;
    const auto email = requiredText(json, u"email"_s);
    if (!email)
        return email.error();
    const auto title = requiredText(json, u"userTitle"_s);
    if (!title)
        return title.error();
    const auto databaseId = requiredText(json, u"databaseId"_s);
    if (!databaseId)
        return databaseId.error();
    role.email = email.value();
    role.userTitle = title.value();
    role.databaseId = databaseId.value();

    for (const PermissionKey& p : permissionKeys()) {
        const auto granted =
            flag(json, p.key, p.required ? std::nullopt : std::optional<bool>(false));
        if (!granted)
            return granted.error();
        role.permissions.*p.member = granted.value();
    }

    const auto roleName = optionalText(json, u"userRoleName"_s);
    if (!roleName)
        return roleName.error();
    role.userRoleName = roleName.value();

    // Checked for its kind only: the text itself is never copied out.
    const QJsonValue password = json.value(u"mdp"_s);
    if (!isAbsent(password) && !password.isString())
        return invalid(u"la valeur « mdp » doit être un texte."_s);
    role.hasStoredPassword = !isAbsent(password);

    const QJsonValue time = json.value(u"time"_s);
    if (!time.isUndefined() && !isWholeNumber(time))
        return invalid(u"la valeur « time » doit être un nombre entier."_s);
    return role;
}

Result<UserRoleModel> UserRoleModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return invalid(u"ce n’est pas un enregistrement."_s);
    return fromJson(json.toObject());
}

Result<std::optional<UserRoleModel>>
UserRoleModel::fromOwnRoleAnswer(int status, const QJsonValue& body, const QString& uid)
{
    if (status != 200)
        return Error{u"ROLE_LOOKUP_FAILED"_s,
                     u"Impossible de vérifier le rôle de ce compte (erreur %1). "
                     u"Réessayez plus tard."_s.arg(status),
                     status};
    if (body.isUndefined())
        return Error{u"INVALID_ANSWER"_s,
                     u"Réponse illisible de la base de données pour le rôle de ce compte."_s,
                     status};
    if (body.isNull())
        return std::optional<UserRoleModel>();
    Result<UserRoleModel> role = fromJson(body);
    if (!role)
        return role.error();
    role.value().roleKey = uid;
    return std::optional<UserRoleModel>(std::move(role).value());
}

UserRoleModel::Fields UserRoleModel::toFields() const
{
    Fields fields = {
        {u"email"_s, email},
        {u"userTitle"_s, userTitle},
        {u"databaseId"_s, databaseId},
    };
    for (const PermissionKey& p : permissionKeys()) {
        // The stored order has the role's name among the grants.
        if (p.member == &Permissions::dailyTransActionPermission)
            fields.append(
                {u"userRoleName"_s, userRoleName ? QJsonValue(*userRoleName) : QJsonValue()});
        fields.append({p.key, permissions.*p.member});
    }
    fields.append({u"time"_s, QDateTime::currentMSecsSinceEpoch()});
    return fields;
}

QJsonObject UserRoleModel::toJson() const
{
    QJsonObject json;
    for (const auto& [key, value] : toFields())
        json.insert(key, value);
    return json;
}

} // namespace tq
