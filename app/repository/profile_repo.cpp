/*
 * Reads the shop profile of the node in use and turns the answer into a model, a default profile
 * or an error.
 */
#include "repository/profile_repo.h"

#include "repository/collection_read.h"

using namespace Qt::StringLiterals;

namespace tq {

ProfileRepo::ProfileRepo(RestClient& rest, const SignInState& state, QString defaultPictureUrl)
    : m_rest(rest)
    , m_state(state)
    , m_defaultPictureUrl(std::move(defaultPictureUrl))
{
}

QCoro::Task<Result<PersonalInformationModel>> ProfileRepo::getDetails()
{
    const QString collection = u"Personal Information"_s;
    const QString what = u"le profil de la boutique"_s;
    const Result<RestReply> reply = co_await collectionread::fetch(m_rest, m_state, collection);
    if (!reply)
        co_return reply.error();
    if (!reply.value().isOk())
        co_return collectionread::readFailed(what, reply.value().status);
    const QJsonValue body = reply.value().json();
    // Null means that no profile is stored, which is not a failure. It must be tested before
    // fromJson(), so that a missing profile gets the default while a damaged one still gives an
    // error.
    if (body.isNull())
        co_return PersonalInformationModel::defaultProfile(m_defaultPictureUrl);
    Result<PersonalInformationModel> profile = PersonalInformationModel::fromJson(body);
    co_return profile;
}

} // namespace tq
