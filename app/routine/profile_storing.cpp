/*
 * Writes the shop profile in two ways: add() sends a whole record, while edit() reads the stored
 * profile first and then commits one AtomicUpdate. That read decides the shape of the edit, since
 * a null node gets a whole object and an existing one gets a path for each changed field. The
 * running balance follows the opening balance by a difference taken from the fresh read, not from
 * the copy the form showed. No result is kept between calls, so each edit() starts from what the
 * store holds then.
 */
#include "routine/profile_storing.h"

#include "cloud/rest_client.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "model/record_json.h"
#include "routine/atomic_update.h"

#include <QtNumeric>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kProfile = u"Personal Information"_s;
const QString kOpening = u"shopOpeningBalance"_s;
const QString kRemaining = u"remainingShopBalance"_s;

} // namespace

ProfileStoring::ProfileStoring(RestClient& rest, const SignInState& state)
    : m_rest(rest)
    , m_state(state)
{
}

Error ProfileStoring::balanceTooLarge()
{
    return {u"BALANCE_TOO_LARGE"_s, u"Le solde d'ouverture est trop grand."_s, 0};
}

QCoro::Task<Result<Done>> ProfileStoring::add(PersonalInformationModel profile)
{
    const QString node = m_state.activeDatabaseId();
    if (!StoreAddress::isValidNodeId(node))
        co_return Error{u"NOT_SIGNED_IN"_s, u"Aucun compte n'est connecté."_s, 0};
    const QUrl url = StoreAddress::collection(m_state.databaseBaseUrl(), node, kProfile);
    // A patch, not a put: keys already in the node that toJson() does not write are left alone.
    const Result<RestReply> reply = co_await m_rest.patch(url, profile.toJson());
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk()) {
        const int status = reply.value().status;
        co_return status == kDiskFullStatus
            ? diskFullError()
            : Error{u"WRITE_FAILED"_s, u"L’enregistrement a échoué (erreur %1)."_s.arg(status),
                    status};
    }
    co_return Done{};
}

QCoro::Task<Result<Done>> ProfileStoring::edit(PersonalInformationModel shown, Edit edit)
{
    const QString node = m_state.activeDatabaseId();
    if (!StoreAddress::isValidNodeId(node))
        co_return Error{u"INVALID_NODE"_s, u"Aucune boutique valide n’est ouverte."_s, 0};
    const QUrl url = StoreAddress::collection(m_state.databaseBaseUrl(), node, kProfile);
    const Result<RestReply> read = co_await m_rest.get(url);
    if (!read)
        co_return read.error();
    if (!read.value().isOk())
        co_return Error{u"READ_FAILED"_s,
                        u"Lecture du profil impossible (erreur %1)."_s.arg(read.value().status),
                        read.value().status};
    const QJsonValue stored = read.value().json();

    AtomicUpdate update;
    if (stored.isNull()) {
        QJsonObject whole = shown.toJson();
        for (auto it = edit.fields.constBegin(); it != edit.fields.constEnd(); ++it)
            whole.insert(it.key(), it.value());
        // A new profile has no running balance to move, so both balances start at the opening
        // amount. They go in after the edited fields and win over the values from `shown`.
        if (edit.openingBalance) {
            whole.insert(kOpening, *edit.openingBalance);
            whole.insert(kRemaining, *edit.openingBalance);
        }
        update.set({kProfile}, whole);
        co_return co_await update.commit(m_rest, m_state);
    }

    const Result<PersonalInformationModel> profile = PersonalInformationModel::fromJson(stored);
    if (!profile)
        co_return profile.error();
    for (auto it = edit.fields.constBegin(); it != edit.fields.constEnd(); ++it)
        update.set({kProfile, it.key()}, it.value());
    if (edit.openingBalance) {
        update.set({kProfile, kOpening}, *edit.openingBalance);
        qint64 difference = 0;
        // With 1000 stored and 1500 entered the difference is 500, so a running balance of 700
        // becomes 1200; sent again, the stored opening is already 1500 and the difference is 0. A
        // refusal here writes nothing, since the update leaves with commit() alone.
        if (qSubOverflow(*edit.openingBalance, profile.value().shopOpeningBalance, &difference))
            co_return balanceTooLarge();
        if (difference != 0) {
            const QJsonValue remaining = stored.toObject().value(kRemaining);
            if (remaining.isUndefined() || recordjson::isWholeNumber(remaining)) {
                // The increment carries the difference, not a total worked out from the earlier
                // read.
                update.increment({kProfile, kRemaining}, difference);
            } else {
                // A text or a fraction would be replaced by the increment alone.
                qint64 moved = 0;
                if (qAddOverflow(profile.value().remainingShopBalance, difference, &moved))
                    co_return balanceTooLarge();
                update.set({kProfile, kRemaining}, moved);
            }
        }
    }
    co_return co_await update.commit(m_rest, m_state);
}

} // namespace tq
