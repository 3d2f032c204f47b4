/*
 * Reads a customer or supplier from its stored JSON object and writes it back, with all amounts
 * kept as texts. Seven texts are required and two balances have defaults; the reader's finish()
 * returns the party or the failure.
 */
#include "model/customer_model.h"

#include "model/text_pool.h"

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
    // The sales, purchases and dues name the same parties.
    party.customerName = TextPool::share(r.requiredText(u"customerName"_s));
    party.phoneNumber = TextPool::share(r.requiredText(u"phoneNumber"_s));
    party.type = TextPool::share(r.requiredText(u"type"_s));
    party.profilePicture = TextPool::share(r.requiredText(u"profilePicture"_s));
    party.emailAddress = TextPool::share(r.requiredText(u"emailAddress"_s));
    party.customerAddress = TextPool::share(r.requiredText(u"customerAddress"_s));
    // The stored key is "due", unlike the field's name; toFields() uses the same key.
    party.dueAmount = TextPool::share(r.requiredText(u"due"_s));
    // A party stored without its balances still reads, and is written back with an explicit "0"
    // for each.
    party.openingBalance = TextPool::share(r.textOr(u"openingBalance"_s, u"0"_s));
    party.remainedBalance = TextPool::share(r.textOr(u"remainedBalance"_s, u"0"_s));
    return r.finish(std::move(party));
}

// The time field is added at writing and is not read back by fromJson(); storeKey is left out.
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
