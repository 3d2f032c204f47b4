/*
 * Reads and writes the shop's profile and the seller summary as JSON records. A RecordReader takes
 * the values key by key and holds the first error until finish() closes the read, so no step in
 * between has to test for failure. Writing lists the fields in a fixed order with the current time
 * last, and toJson() builds its object from that list.
 */
#include "model/personal_information_model.h"

using namespace Qt::StringLiterals;

namespace tq {

using recordjson::RecordReader;

namespace {

const QString kProfile = u"Profil"_s;
const QString kSeller = u"Vendeur"_s;

} // namespace

// The counters start at 1, not at the members' default of 0, since they hold the next number to
// give out. Both balances keep their 0 and storeKey stays empty.
PersonalInformationModel PersonalInformationModel::defaultProfile(QString pictureUrl)
{
    const QString unknown = u"..."_s;
    PersonalInformationModel profile;
    profile.phoneNumber = unknown;
    profile.companyName = unknown;
    profile.pictureUrl = std::move(pictureUrl);
    profile.businessCategory = unknown;
    profile.language = unknown;
    profile.countryName = unknown;
    profile.dueInvoiceCounter = 1;
    profile.saleInvoiceCounter = 1;
    profile.purchaseInvoiceCounter = 1;
    return profile;
}

Result<PersonalInformationModel> PersonalInformationModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kProfile);
    RecordReader r(json.toObject(), kProfile);
    PersonalInformationModel profile;
    // Taken without a check of its kind, so a phone stored as a number stays a number and is
    // written back as one. An absent or null phone becomes an empty text.
    const QJsonValue phone = r.any(u"phoneNumber"_s);
    profile.phoneNumber = phone.isUndefined() ? QJsonValue(QString()) : phone;
    profile.companyName = r.textOr(u"companyName"_s, QString());
    profile.pictureUrl = r.textOr(u"pictureUrl"_s, QString());
    profile.businessCategory = r.textOr(u"businessCategory"_s, QString());
    profile.language = r.textOr(u"language"_s, QString());
    profile.countryName = r.textOr(u"countryName"_s, QString());
    // The counters and the opening balance have no fallback: if one is missing or has a fraction,
    // the whole profile is refused.
    profile.dueInvoiceCounter = r.requiredWhole(u"dueInvoiceCounter"_s);
    profile.saleInvoiceCounter = r.requiredWhole(u"saleInvoiceCounter"_s);
    profile.purchaseInvoiceCounter = r.requiredWhole(u"purchaseInvoiceCounter"_s);
    profile.shopOpeningBalance = r.requiredWhole(u"shopOpeningBalance"_s);
    // More lenient than the lines above: a missing balance reads as 0, and a fraction is rounded,
    // so 1500.5 gives 1501.
    profile.remainingShopBalance = r.wholeAmountOrZero(u"remainingShopBalance"_s);
    return r.finish(std::move(profile));
}

JsonFields PersonalInformationModel::toFields() const
{
    // The member is public and may have been set to undefined; an empty text is written then,
    // where toObject() would store null.
    return {
        {u"phoneNumber"_s, phoneNumber.isUndefined() ? QJsonValue(QString()) : phoneNumber},
        {u"companyName"_s, companyName},
        {u"pictureUrl"_s, pictureUrl},
        {u"businessCategory"_s, businessCategory},
        {u"language"_s, language},
        {u"countryName"_s, countryName},
        {u"saleInvoiceCounter"_s, saleInvoiceCounter},
        {u"purchaseInvoiceCounter"_s, purchaseInvoiceCounter},
        {u"dueInvoiceCounter"_s, dueInvoiceCounter},
        {u"shopOpeningBalance"_s, shopOpeningBalance},
        {u"remainingShopBalance"_s, remainingShopBalance},
        recordjson::timeField(),
    };
}

QJsonObject PersonalInformationModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<SellerInfoModel> SellerInfoModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kSeller);
    RecordReader r(json.toObject(), kSeller);
    SellerInfoModel seller;
    // No key is required here, so an empty object gives a seller with empty texts. A value of the
    // wrong kind still fails, even a phone stored as a number, which the profile accepts.
    seller.phoneNumber = r.textOr(u"phoneNumber"_s, QString());
    seller.companyName = r.textOr(u"companyName"_s, QString());
    seller.pictureUrl = r.textOr(u"pictureUrl"_s, QString());
    seller.businessCategory = r.textOr(u"businessCategory"_s, QString());
    seller.language = r.textOr(u"language"_s, QString());
    seller.countryName = r.textOr(u"countryName"_s, QString());
    seller.userId = r.textOr(u"userId"_s, QString());
    seller.email = r.textOr(u"email"_s, QString());
    return r.finish(std::move(seller));
}

JsonFields SellerInfoModel::toFields() const
{
    return {
        {u"phoneNumber"_s, phoneNumber}, {u"companyName"_s, companyName},
        {u"pictureUrl"_s, pictureUrl},   {u"businessCategory"_s, businessCategory},
        {u"language"_s, language},       {u"countryName"_s, countryName},
        {u"userId"_s, userId},           {u"email"_s, email},
        recordjson::timeField(),
    };
}

QJsonObject SellerInfoModel::toJson() const
{
    return recordjson::toObject(toFields());
}

} // namespace tq
