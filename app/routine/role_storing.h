#pragma once

#include "core/result.h"
#include "model/user_role_model.h"

#include <QCoroTask>
#include <QString>

namespace tq {

class AuthClient;
class RestClient;
class SignInState;

// The owner's writes of its sub-users' roles, each record at "Admin Panel/User Role/<the
// sub-user's account id>". The sign-in accounts are made and removed apart from the owner's
// session, which stays as it is.
class RoleStoring final {
public:
    RoleStoring(RestClient& rest, AuthClient& auth, const SignInState& state);

    // The error code of add() when the account was made but its role could not be stored; any
    // other code is the authentication service's refusal of the account.
    static constexpr char16_t kRoleNotStored[] = u"ROLE_NOT_STORED";
    // The text for a role write the store answered with `status`.
    static QString writeFailure(int status);

    // Makes the sign-in account `email` and stores `role` at its id; gives that id. A role that
    // could not be stored takes the new account back, and the error says when that failed too.
    // A write whose answer was lost counts once the record is read back naming the owner.
    QCoro::Task<Result<QString>> add(UserRoleModel role, QString email, QString password);
    // Writes the title, the role name and the grants of the role at `key`: who the role is for
    // and whose shop it opens stay as stored.
    QCoro::Task<Result<Done>> update(QString key, UserRoleModel changed);
    // Deletes the role at `key`, then the sign-in account `email`, signed in as it apart from
    // the owner's session with `password`. The record is what gives access, and the owner may
    // always delete it, so a wrong password still takes the access away: gives "" when the
    // account went too, else why it stays.
    QCoro::Task<Result<QString>> remove(QString key, QString email, QString password);

private:
    QCoro::Task<Result<Done>> storeRole(QString account, UserRoleModel role);

    RestClient& m_rest;
    AuthClient& m_auth;
    const SignInState& m_state;
};

} // namespace tq
