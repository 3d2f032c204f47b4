/*
 * Signs accounts in and up with the authentication service and settles which shop node each one
 * works on. A sign-in gets tokens, checks the account id, then reads the account's role with those
 * same tokens to tell a sub-user from an owner. What it learns is gathered in local values and
 * handed over at the end, to SignInState and then to AuthSession, so an early return has nothing
 * to undo. The free functions that close the file take only an AuthClient and so cannot reach
 * either of the two.
 */
#include "routine/sign_in_routine.h"

#include "cloud/auth_client.h"
#include "cloud/auth_session.h"
#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// The service gave an account id that cannot name a node.
Error invalidAccountId()
{
    return {u"INVALID_NODE"_s,
            u"Le service de connexion a donné un identifiant de compte invalide."_s, 0};
}

// Shares its code with invalidAccountId(), so only the text tells the two cases apart.
Error invalidRoleShop()
{
    return {u"INVALID_NODE"_s,
            u"Le rôle de ce compte désigne une boutique invalide. Contactez le propriétaire de "
            u"la boutique."_s,
            0};
}

// Reads the account's own role with its fresh tokens, in a session of its own: the program's
// session changes only once the whole sign-in has succeeded.
QCoro::Task<Result<std::optional<UserRoleModel>>>
readOwnRole(QNetworkAccessManager& network, AuthClient& client, AuthTokens tokens, QString base)
{
    // The probe session and the RestClient built on it live in this coroutine's frame, which keeps
    // them alive until the answer has come. The tokens and the base address are taken by value for
    // the same reason.
    AuthSession probe(client);
    // Copied before the tokens are moved away, as the address and the reading of the answer both
    // need it.
    const QString uid = tokens.uid;
    probe.signedIn(std::move(tokens));
    RestClient rest(network, probe, client.options().requestTimeoutMs);
    // The account id becomes part of an address here, so signIn() has to check it before calling.
    const QUrl url = StoreAddress::of(base, {u"Admin Panel"_s, u"User Role"_s, uid});
    // Only a request that failed outright ends here. The status of an answer is passed on with its
    // body, and fromOwnRoleAnswer() decides between a role, no role and an error.
    const Result<RestReply> reply = co_await rest.get(url);
    if (!reply)
        co_return reply.error();
    co_return UserRoleModel::fromOwnRoleAnswer(reply.value().status, reply.value().json(), uid);
}

} // namespace

LogInRepo::LogInRepo(QNetworkAccessManager& network, AuthSession& session, SignInState& state)
    : m_network(network)
    , m_session(session)
    , m_state(state)
{
}

QCoro::Task<Result<SignInOutcome>> LogInRepo::signIn()
{
    // Both fields are read before the first co_await, since the screen may change them while the
    // service answers. The exchange leaves m_password empty, so another attempt needs
    // setPassword() again.
    const QString email = m_email;
    const QString password = std::exchange(m_password, QString());
    AuthClient& client = m_session.client();

    const Result<AuthTokens> signedIn = co_await client.signIn(email, password);
    if (!signedIn)
        co_return signedIn.error();
    const AuthTokens& tokens = signedIn.value();
    if (!StoreAddress::isValidNodeId(tokens.uid))
        co_return invalidAccountId();

    const QString base = m_state.databaseBaseUrl();
    const Result<std::optional<UserRoleModel>> role =
        co_await readOwnRole(m_network, client, tokens, base);
    // A failed lookup is kept apart from "no role": going on without the role would sign a
    // sub-user in as an owner.
    if (!role)
        co_return role.error();

    SignInState::Values values;
    // The address the service gives wins; the typed one is used only when the tokens carry none.
    values.email = tokens.email.isEmpty() ? email : tokens.email;
    SignInOutcome outcome;
    outcome.accountId = tokens.uid;
    if (const std::optional<UserRoleModel>& found = role.value()) {
        // The record is outside data: its shop goes into addresses only once checked.
        if (!StoreAddress::isValidNodeId(found->databaseId))
            co_return invalidRoleShop();
        // The shop and the account differ for a sub-user: account "u1" whose role names "shop9"
        // works on node "shop9", while outcome.accountId stays "u1".
        values.activeDatabaseId = found->databaseId;
        values.isSubUser = true;
        values.subUserTitle = found->userTitle;
        values.roleName = found->userRoleName.value_or(QString());
        values.permissions = found->permissions;
        outcome.kind = SignInOutcome::Kind::SubUser;
        outcome.role = found;
    } else {
        // Every permission, whatever an earlier sub-user's sign-in on this screen left.
        values.activeDatabaseId = tokens.uid;
        outcome.kind = SignInOutcome::Kind::Owner;
    }
    // The state first, so that watchers of the session find the new user's node.
    m_state.commitSignIn(values, true);
    m_session.signedIn(tokens);
    co_return outcome;
}

SignUpRepo::SignUpRepo(AuthSession& session, SignInState& state)
    : m_session(session)
    , m_state(state)
{
}

// No role is looked up here: the account becomes the owner of the node named by its own id. As in
// signIn(), the fields are read before the first co_await.
QCoro::Task<Result<SignUpOutcome>> SignUpRepo::signUp()
{
    const QString email = m_email;
    const QString password = std::exchange(m_password, QString());

    const Result<AuthTokens> signedUp = co_await m_session.client().signUp(email, password);
    if (!signedUp)
        co_return signedUp.error();
    const AuthTokens& tokens = signedUp.value();
    if (!StoreAddress::isValidNodeId(tokens.uid))
        co_return invalidAccountId();

    SignInState::Values values;
    values.email = tokens.email.isEmpty() ? email : tokens.email;
    values.activeDatabaseId = tokens.uid;
    // State before session, in the same order as a sign-in. The false, where signIn() passes true,
    // is what leaves the settings flag alone.
    m_state.commitSignIn(values, false);
    m_session.signedIn(tokens);

    SignUpOutcome outcome;
    // The service refuses an address already taken, so an account it made is always new.
    outcome.kind = tokens.isNewAccount ? SignUpOutcome::Kind::NewAccount
                                       : SignUpOutcome::Kind::ExistingAccount;
    outcome.accountId = tokens.uid;
    co_return outcome;
}

// Uses its argument and not m_email. Awaiting here, rather than returning the client's task, keeps
// `email` alive in this frame until the answer comes.
QCoro::Task<Result<Done>> LogInRepo::sendPasswordReset(QString email)
{
    Result<Done> sent = co_await m_session.client().sendPasswordReset(email);
    co_return sent;
}

QCoro::Task<Result<QString>> createDetachedAccount(AuthClient& client, QString email,
                                                   QString password)
{
    const Result<AuthTokens> made = co_await client.signUp(email, password);
    // Cleared before the result is looked at, so that this copy is dropped on failure as well as
    // on success.
    password.clear();
    if (!made)
        co_return made.error();
    if (!StoreAddress::isValidNodeId(made.value().uid))
        co_return invalidAccountId();
    co_return made.value().uid;
}

// Deleting takes an id token of the very account to be removed, and signing in as it is how that
// token is obtained. A refused password therefore ends the routine before any deletion is asked
// for.
QCoro::Task<Result<Done>> deleteDetachedAccount(AuthClient& client, QString email, QString password)
{
    const Result<AuthTokens> signedIn = co_await client.signIn(email, password);
    password.clear();
    if (!signedIn)
        co_return signedIn.error();
    const QString idToken = signedIn.value().idToken;
    Result<Done> removed = co_await client.deleteAccount(idToken);
    co_return removed;
}

} // namespace tq
