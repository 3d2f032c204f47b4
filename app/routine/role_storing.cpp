/*
 * Keeps a sub-user's role record and its sign-in account in step, though they live in two services
 * that no single write can cover. The order of the steps makes up for that: add() makes the
 * account first, because its id is the record's key, and deletes it again if the role is not
 * stored. remove() takes the record away before the account, so a failure in between leaves an
 * account without a role.
 */
#include "routine/role_storing.h"

#include "cloud/auth_client.h"
#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "routine/sign_in_routine.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

QUrl roleUrl(const SignInState& state, const QString& key)
{
    return StoreAddress::of(state.databaseBaseUrl(), {u"Admin Panel"_s, u"User Role"_s, key});
}

// Meant for a write that failed: a request without a reply passes its own error on, and a refused
// one gets its text from the status.
Error roleWriteError(const Result<RestReply>& sent)
{
    if (!sent)
        return sent.error();
    const int status = sent.value().status;
    return {u"WRITE_REFUSED"_s, RoleStoring::writeFailure(status), status};
}

} // namespace

RoleStoring::RoleStoring(RestClient& rest, AuthClient& auth, const SignInState& state)
    : m_rest(rest)
    , m_auth(auth)
    , m_state(state)
{
}

QString RoleStoring::writeFailure(int status)
{
    if (status == kDiskFullStatus)
        return diskFullError().message;
    if (status == 401)
        return u"La base de données a refusé la modification du rôle."_s;
    return u"La base de données n’a pas enregistré le rôle (erreur %1)."_s.arg(status);
}

QCoro::Task<Result<Done>> RoleStoring::storeRole(QString account, UserRoleModel role)
{
    // With the owner's token. When the answer is lost the record may stand all the same: it is
    // read back before the write counts as failed.
    const QUrl url = roleUrl(m_state, account);
    const Result<RestReply> written = co_await m_rest.put(url, role.toJson());
    if (written && written.value().isOk())
        co_return Done{};
    // Built before the read back, so the caller gets the reason the write failed and not that of
    // the later read.
    const Error failure = roleWriteError(written);
    const Result<RestReply> back = co_await m_rest.get(url);
    if (back && back.value().isOk()) {
        const QJsonValue stored = back.value().json();
        if (stored.isObject() &&
            stored.toObject().value(u"databaseId"_s).toString() == role.databaseId)
            co_return Done{};
    }
    co_return failure;
}

QCoro::Task<Result<QString>> RoleStoring::add(UserRoleModel role, QString email, QString password)
{
    const Result<QString> account = co_await createDetachedAccount(m_auth, email, password);
    if (!account) {
        password.clear();
        co_return account.error();
    }
    const Result<Done> stored = co_await storeRole(account.value(), role);
    if (stored) {
        password.clear();
        co_return account.value();
    }
    // The undo signs in with the same password, which is why it is cleared after this call on the
    // failing path.
    const Result<Done> undone = co_await deleteDetachedAccount(m_auth, email, password);
    password.clear();
    QString text = stored.error().message;
    if (!undone)
        text += u" Le compte de connexion créé n’a pas pu être supprimé."_s;
    co_return Error{QString::fromUtf16(kRoleNotStored), text, stored.error().status};
}

QCoro::Task<Result<Done>> RoleStoring::update(QString key, UserRoleModel changed)
{
    // A patch leaves the keys it does not name as stored, so taking these three out is what
    // protects them.
    QJsonObject patch = changed.toJson();
    patch.remove(u"email"_s);
    patch.remove(u"databaseId"_s);
    patch.remove(u"time"_s);
    const std::optional<QString> roleName = changed.userRoleName;
    // An unset or empty name is sent as an explicit null; left out, the old role name would
    // remain.
    patch.insert(u"userRoleName"_s,
                 roleName && !roleName->isEmpty() ? QJsonValue(*roleName) : QJsonValue());
    const Result<RestReply> sent = co_await m_rest.patch(roleUrl(m_state, key), patch);
    if (!sent || !sent.value().isOk())
        co_return roleWriteError(sent);
    co_return Done{};
}

QCoro::Task<Result<QString>> RoleStoring::remove(QString key, QString email, QString password)
{
    // The outcome is not looked at until the record is gone, so a failed sign-in does not stop the
    // removal. A success gives the sub-user's own token, which deleteAccount() needs.
    const Result<AuthTokens> subUser = co_await m_auth.signIn(email, password);
    password.clear();

    const Result<RestReply> removed = co_await m_rest.remove(roleUrl(m_state, key));
    // If the record cannot be removed, the account is left as it is and the result is an error.
    if (!removed || !removed.value().isOk())
        co_return roleWriteError(removed);

    // This returns a text, not an Error: the result counts as a success whose value says why the
    // account stays.
    if (!subUser)
        co_return subUser.error().message;
    const Result<Done> deleted = co_await m_auth.deleteAccount(subUser.value().idToken);
    co_return deleted ? QString() : deleted.error().message;
}

} // namespace tq
