/*
 * Reads user roles, which lie under one path for all shops rather than inside a shop's node. Both
 * list methods go through readShopRoles(), which queries by owner, drops damaged or foreign
 * records and differs only in how it treats an empty answer. ownRole() instead addresses a single
 * record by account id and leaves the reading of the answer to the model.
 */
#include "repository/user_role_repo.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kAdminPanel = u"Admin Panel"_s;
const QString kUserRole = u"User Role"_s;

} // namespace

UserRoleRepo::UserRoleRepo(RestClient& rest, const SignInState& state)
    : m_rest(rest)
    , m_state(state)
{
}

QCoro::Task<Result<RecordList<UserRoleModel>>> UserRoleRepo::getAllUserRole()
{
    Result<RecordList<UserRoleModel>> roles = co_await readShopRoles(false);
    co_return roles;
}

QCoro::Task<Result<RecordList<UserRoleModel>>> UserRoleRepo::getAllUserRoleFromAdmin()
{
    Result<RecordList<UserRoleModel>> roles = co_await readShopRoles(true);
    co_return roles;
}

// `emptyFails` decides whether a shop without roles is an error or an empty list. It concerns the
// store's answer only: if records came but all were skipped, the list is empty without an error.
QCoro::Task<Result<RecordList<UserRoleModel>>> UserRoleRepo::readShopRoles(bool emptyFails)
{
    // The roles name their shop by the owner's account id, which is the owner's node.
    const QString owner = m_state.activeDatabaseId();
    if (!StoreAddress::isValidNodeId(owner))
        co_return StoreAddress::noShop();
    const StoreAddress::Query query = {{u"orderBy"_s, u"databaseId"_s}, {u"equalTo"_s, owner}};
    const QUrl url = StoreAddress::of(m_state.databaseBaseUrl(), {kAdminPanel, kUserRole}, query);
    const Result<RestReply> reply = co_await m_rest.get(url);
    if (!reply)
        co_return reply.error();
    const int status = reply.value().status;
    if (status != 200)
        co_return Error{u"READ_FAILED"_s,
                        u"Impossible de lire les rôles (erreur %1)."_s.arg(status), status};
    const QJsonValue body = reply.value().json();
    // A query that matches nothing answers {}, where a plain read of nothing answers null.
    if (body.isNull() || (body.isObject() && body.toObject().isEmpty())) {
        if (emptyFails)
            co_return Error{u"NO_ROLE"_s, u"Aucun rôle n’est enregistré pour cette boutique."_s,
                            status};
        co_return RecordList<UserRoleModel>();
    }
    // An array or a plain value is an error here, so it cannot pass for a shop without roles.
    if (!body.isObject())
        co_return Error{u"INVALID_ANSWER"_s,
                        u"Réponse illisible de la base de données pour les rôles."_s, status};

    RecordList<UserRoleModel> roles;
    const QJsonObject records = body.toObject();
    for (auto it = records.begin(); it != records.end(); ++it) {
        Result<UserRoleModel> role = UserRoleModel::fromJson(it.value());
        // One damaged record hides nothing else.
        if (!role) {
            ++roles.skipped;
            continue;
        }
        // The store filtered on the owner already; a record naming another shop is never
        // shown as this one's.
        if (role.value().databaseId != owner)
            continue;
        // The key stands outside the record's own value, so fromJson() did not receive it.
        role.value().roleKey = it.key();
        roles.records.append(std::move(role).value());
    }
    co_return roles;
}

QCoro::Task<Result<std::optional<UserRoleModel>>> UserRoleRepo::ownRole(QString uid)
{
    // The id becomes a path segment, so it is checked before the address is built.
    if (!StoreAddress::isValidNodeId(uid))
        co_return Error{u"INVALID_NODE"_s, u"Identifiant de compte invalide."_s, 0};
    const QUrl url = StoreAddress::of(m_state.databaseBaseUrl(), {kAdminPanel, kUserRole, uid});
    const Result<RestReply> reply = co_await m_rest.get(url);
    if (!reply)
        co_return reply.error();
    // The status goes along unchecked because the model judges status and body together.
    co_return UserRoleModel::fromOwnRoleAnswer(reply.value().status, reply.value().json(), uid);
}

} // namespace tq
