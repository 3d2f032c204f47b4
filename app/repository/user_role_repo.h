#pragma once

#include "core/result.h"
#include "model/user_role_model.h"
#include "repository/collection_read.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tq {

class RestClient;
class SignInState;

// Reads of the role collection "Admin Panel/User Role". The collection as a whole is never
// readable: an owner lists its sub-users by the query on "databaseId", and an account reads
// only its own record.
class UserRoleRepo final {
public:
    UserRoleRepo(RestClient& rest, const SignInState& state);

    // The roles of the shop in use, in key order; a node without roles gives an empty list.
    // A damaged record is left out, the others are kept.
    QCoro::Task<Result<RecordList<UserRoleModel>>> getAllUserRole();
    // The same list, for the role details: a shop without any role fails.
    QCoro::Task<Result<RecordList<UserRoleModel>>> getAllUserRoleFromAdmin();
    // The role of the account `uid`; none for an owner.
    QCoro::Task<Result<std::optional<UserRoleModel>>> ownRole(QString uid);

private:
    QCoro::Task<Result<RecordList<UserRoleModel>>> readShopRoles(bool emptyFails);

    RestClient& m_rest;
    const SignInState& m_state;
};

} // namespace tq
