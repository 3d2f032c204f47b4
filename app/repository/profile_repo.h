#pragma once

#include "core/result.h"
#include "model/personal_information_model.h"

#include <QCoroTask>
#include <QString>

namespace tq {

class RestClient;
class SignInState;

// Reads the shop profile, "Personal Information" of the node in use.
class ProfileRepo final {
public:
    // `defaultPictureUrl`: the picture of the profile that stands in for a missing one.
    ProfileRepo(RestClient& rest, const SignInState& state, QString defaultPictureUrl);

    // The stored profile, or the default one when the shop has none yet. A damaged profile
    // fails: its counters number invoices, so none is guessed.
    QCoro::Task<Result<PersonalInformationModel>> getDetails();

private:
    RestClient& m_rest;
    const SignInState& m_state;
    QString m_defaultPictureUrl;
};

} // namespace tq
