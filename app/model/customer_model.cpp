#include "model/customer_model.h"

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kParty = u"Client ou fournisseur"_s;

} // namespace

Result<CustomerModel> CustomerModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kParty);
    recordjson::RecordReader r(json.toObject(), kParty);
    CustomerModel party;
    party.customerName = r.requiredText(u"customerName"_s);
    party.phoneNumber = r.requiredText(u"phoneNumber"_s);
    party.type = r.requiredText(u"type"_s);
    party.profilePicture = r.requiredText(u"profilePicture"_s);
    party.emailAddress = r.requiredText(u"emailAddress"_s);
    party.customerAddress = r.requiredText(u"customerAddress"_s);
    party.dueAmount = r.requiredText(u"due"_s);
    party.openingBalance = r.textOr(u"openingBalance"_s, u"0"_s);
    party.remainedBalance = r.textOr(u"remainedBalance"_s, u"0"_s);
    return r.finish(std::move(party));
}

JsonFields CustomerModel::toFields() const
{
    return {
        {u"customerName"_s, customerName},
        {u"phoneNumber"_s, phoneNumber},
        {u"type"_s, type},
        {u"profilePicture"_s, profilePicture},
        {u"emailAddress"_s, emailAddress},
        {u"customerAddress"_s, customerAddress},
        {u"due"_s, dueAmount},
        {u"openingBalance"_s, openingBalance},
        {u"remainedBalance"_s, remainedBalance},
        recordjson::timeField(),
    };
}

QJsonObject CustomerModel::toJson() const
{
    return recordjson::toObject(toFields());
}

} // namespace tq
