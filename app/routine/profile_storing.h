#pragma once

#include "core/result.h"
#include "model/personal_information_model.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

namespace tq {

class RestClient;
class SignInState;

// The writes of the shop profile, "Personal Information" of the node in use.
class ProfileStoring final {
public:
    ProfileStoring(RestClient& rest, const SignInState& state);

    // The refusal of an opening balance beyond what a count of francs holds.
    static Error balanceTooLarge();

    // What an edit form changes: the profile's fields by key, and for the desktop form the new
    // opening balance.
    struct Edit {
        QJsonObject fields;
        std::optional<qint64> openingBalance;
    };

    // Writes the whole profile of a new shop.
    QCoro::Task<Result<Done>> add(PersonalInformationModel profile);
    // Writes `edit` into the profile. Only the edited fields are sent, as leaf paths, so the
    // invoice counters and the running balance stay as stored; a new opening balance moves the
    // running balance by its difference from the stored opening balance, read just before, so
    // a resend after a write that landed moves nothing. A node without a profile gets `shown`
    // with the edit applied, whole, since leaf paths alone would make a profile no read accepts.
    QCoro::Task<Result<Done>> edit(PersonalInformationModel shown, Edit edit);

private:
    RestClient& m_rest;
    const SignInState& m_state;
};

} // namespace tq
