/*
 * Checks the shop profile and the seller record: how stored maps are read, how lenient each field
 * is, the order of the written keys and the values of a new profile. Reading rows name their model
 * in the type column, and reads() turns that name into the matching checkReading call. Most
 * profile rows change one field of a complete stored map, so a failing row points straight at the
 * rule for that field. The two balances and the three counters follow different rules, which the
 * rows keep apart.
 */
#include "model/personal_information_model.h"

#include "model/record_test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::testing;

namespace {

// Marks a key as missing in a row. What follows depends on the field: an empty text, 0 or a
// failure.
const QJsonValue kAbsent(QJsonValue::Undefined);

QJsonObject storedProfile()
{
    return {
        {u"phoneNumber"_s, u"+221 77 000 00 00"_s},
        {u"companyName"_s, u"Boutique Awa"_s},
        {u"pictureUrl"_s, u"https://example.com/awa.png"_s},
        {u"businessCategory"_s, u"Alimentation"_s},
        {u"language"_s, u"Français"_s},
        {u"countryName"_s, u"Sénégal"_s},
        {u"saleInvoiceCounter"_s, 12},
        {u"purchaseInvoiceCounter"_s, 4},
        {u"dueInvoiceCounter"_s, 3},
        {u"shopOpeningBalance"_s, 50000},
        {u"remainingShopBalance"_s, 61250},
        {u"time"_s, 1700000000000LL},
    };
}

PersonalInformationModel readProfile()
{
    // Filled member by member, so the order of these lines is free, unlike in a designated
    // initializer.
    PersonalInformationModel profile;
    profile.phoneNumber = u"+221 77 000 00 00"_s;
    profile.companyName = u"Boutique Awa"_s;
    profile.pictureUrl = u"https://example.com/awa.png"_s;
    profile.businessCategory = u"Alimentation"_s;
    profile.language = u"Français"_s;
    profile.countryName = u"Sénégal"_s;
    profile.dueInvoiceCounter = 3;
    profile.saleInvoiceCounter = 12;
    profile.purchaseInvoiceCounter = 4;
    profile.shopOpeningBalance = 50000;
    profile.remainingShopBalance = 61250;
    return profile;
}

// The complete profile with another remaining balance, as whole units: the member is an integer
// even where the stored value has a fraction.
PersonalInformationModel withBalance(qint64 balance)
{
    PersonalInformationModel profile = readProfile();
    profile.remainingShopBalance = balance;
    return profile;
}

// The picture is an empty text and there is no time; the seller has to be readable with both.
QJsonObject storedSeller()
{
    return {
        {u"phoneNumber"_s, u"770000000"_s},
        {u"companyName"_s, u"Boutique Awa"_s},
        {u"pictureUrl"_s, u""_s},
        {u"businessCategory"_s, u"Alimentation"_s},
        {u"language"_s, u"Français"_s},
        {u"countryName"_s, u"Sénégal"_s},
        {u"userId"_s, u"Ow9nerAccountId0000000000001"_s},
        {u"email"_s, u"awa@example.com"_s},
    };
}

} // namespace

class PersonalInformationModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void keyOrder_data();
    void keyOrder();
    void theDefaultProfile();
};

void PersonalInformationModelTest::reads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds

    // Row for a profile that must be read. The changes apply to the stored map, while the expected
    // model has to be given in full.
    const auto profile = [](const char* name, const JsonFields& stored,
                            const PersonalInformationModel& expected) {
        QTest::newRow(name) << u"profile"_s << QJsonValue(changed(storedProfile(), stored))
                            << QVariant::fromValue(expected) << QString();
    };
    const auto damaged = [](const char* name, const JsonFields& stored, const QString& failure) {
        QTest::newRow(name) << u"profile"_s << QJsonValue(changed(storedProfile(), stored))
                            << QVariant() << failure;
    };

    profile("complete profile", {}, readProfile());
    // Together with the next two rows this fixes the rounding: to the nearest whole number, with
    // halves going away from zero. 150.4 gives 150, 150.5 gives 151 and -2.5 gives -3, where
    // rounding halves upwards would give -2.
    profile("balance 150.4 reads 150", {{u"remainingShopBalance"_s, 150.4}}, withBalance(150));
    profile("balance 150.5 reads 151", {{u"remainingShopBalance"_s, 150.5}}, withBalance(151));
    profile("balance -2.5 reads -3", {{u"remainingShopBalance"_s, -2.5}}, withBalance(-3));
    profile("balance as the text 750", {{u"remainingShopBalance"_s, u"750"_s}}, withBalance(750));
    // Rounding has to happen in one step. Going through hundredths first would turn 12.499 into
    // 12.50 and then into 13.
    profile("balance text 12.499 reads 12, not 13", {{u"remainingShopBalance"_s, u"12.499"_s}},
            withBalance(12));
    profile("balance absent reads 0", {{u"remainingShopBalance"_s, kAbsent}}, withBalance(0));
    // The phone number keeps the JSON type it was stored with, so 770000000 must not become a
    // text. The other texts of the profile are stricter: a number as company name is refused
    // below.
    PersonalInformationModel numericPhone = readProfile();
    numericPhone.phoneNumber = 770000000;
    profile("numeric phone stays a number", {{u"phoneNumber"_s, 770000000}}, numericPhone);
    PersonalInformationModel noTexts = readProfile();
    noTexts.phoneNumber = u""_s;
    // clear() leaves a null QString, which Qt compares as equal to an empty one, so the row
    // accepts either from the reader.
    noTexts.companyName.clear();
    noTexts.language.clear();
    profile("phone and texts absent read as empty texts",
            {{u"phoneNumber"_s, kAbsent}, {u"companyName"_s, kAbsent}, {u"language"_s, kAbsent}},
            noTexts);
    // The expected model is the same as for the complete profile, so a stored time leaves no trace
    // in the comparison.
    profile("time absent", {{u"time"_s, kAbsent}}, readProfile());

    damaged("without saleInvoiceCounter", {{u"saleInvoiceCounter"_s, kAbsent}},
            u"« saleInvoiceCounter » manque"_s);
    // Counters must be stored as whole numbers. The text "3" is refused although the remaining
    // balance accepts the text "750", and 4.5 is refused where a balance would be rounded.
    damaged("counter stored as text", {{u"dueInvoiceCounter"_s, u"3"_s}},
            u"« dueInvoiceCounter » doit être un nombre entier"_s);
    damaged("counter with a fraction", {{u"purchaseInvoiceCounter"_s, 4.5}},
            u"« purchaseInvoiceCounter » doit être un nombre entier"_s);
    // The opening balance is required, whereas a missing remaining balance reads as 0.
    damaged("without shopOpeningBalance", {{u"shopOpeningBalance"_s, kAbsent}},
            u"« shopOpeningBalance » manque"_s);
    damaged("company name as a number", {{u"companyName"_s, 7}},
            u"« companyName » doit être un texte"_s);
    // Text is accepted for this balance as long as it is a number; otherwise the read fails and
    // does not fall back to 0.
    damaged("balance text not a number", {{u"remainingShopBalance"_s, u"beaucoup"_s}},
            u"« remainingShopBalance » doit être un montant"_s);
    damaged("time as text", {{u"time"_s, u"hier"_s}}, u"« time » doit être un nombre entier"_s);
    QTest::newRow("profile not a map") << u"profile"_s << QJsonValue(u"Boutique"_s) << QVariant()
                                       << u"Profil illisible : ce n’est pas un enregistrement."_s;

    // pictureUrl is left unset, which matches the empty text in the stored map.
    SellerInfoModel seller;
    seller.phoneNumber = u"770000000"_s;
    seller.companyName = u"Boutique Awa"_s;
    seller.businessCategory = u"Alimentation"_s;
    seller.language = u"Français"_s;
    seller.countryName = u"Sénégal"_s;
    seller.userId = u"Ow9nerAccountId0000000000001"_s;
    seller.email = u"awa@example.com"_s;
    QTest::newRow("seller") << u"seller"_s << QJsonValue(storedSeller())
                            << QVariant::fromValue(seller) << QString();
    QTest::newRow("seller email as a number")
        << u"seller"_s << QJsonValue(changed(storedSeller(), {{u"email"_s, 1}})) << QVariant()
        << u"« email »"_s;
}

void PersonalInformationModelTest::reads()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, expected);
    QFETCH(QString, failure);
    // Every type other than seller is read as a profile, so a row with a mistyped name would test
    // the wrong model.
    if (type == u"seller"_s)
        checkReading<SellerInfoModel>(stored, expected, failure);
    else
        checkReading<PersonalInformationModel>(stored, expected, failure);
}

void PersonalInformationModelTest::keyOrder_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected");

    // Built from default models, so these rows also show that empty texts and zero balances keep
    // their keys.
    QTest::newRow("profile") << keysOf(PersonalInformationModel().toFields())
                             << QStringList{u"phoneNumber"_s,
                                            u"companyName"_s,
                                            u"pictureUrl"_s,
                                            u"businessCategory"_s,
                                            u"language"_s,
                                            u"countryName"_s,
                                            u"saleInvoiceCounter"_s,
                                            u"purchaseInvoiceCounter"_s,
                                            u"dueInvoiceCounter"_s,
                                            u"shopOpeningBalance"_s,
                                            u"remainingShopBalance"_s,
                                            u"time"_s};
    QTest::newRow("seller") << keysOf(SellerInfoModel().toFields())
                            << QStringList{
                                   u"phoneNumber"_s,      u"companyName"_s, u"pictureUrl"_s,
                                   u"businessCategory"_s, u"language"_s,    u"countryName"_s,
                                   u"userId"_s,           u"email"_s,       u"time"_s};
}

void PersonalInformationModelTest::keyOrder()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    QCOMPARE(keys, expected);
}

void PersonalInformationModelTest::theDefaultProfile()
{
    const QString picture = u"https://example.com/default.png"_s;
    const PersonalInformationModel profile = PersonalInformationModel::defaultProfile(picture);
    const QString unknown = u"..."_s;
    // The member holds a JSON value, so the expected text is wrapped before the comparison. This
    // also checks that a new profile starts with a text here and not with a number or null.
    QCOMPARE(profile.phoneNumber, QJsonValue(unknown));
    for (const QString& text :
         {profile.companyName, profile.businessCategory, profile.language, profile.countryName})
        QCOMPARE(text, unknown);
    QCOMPARE(profile.pictureUrl, picture);
    // Invoice counters start at 1 while the balances start at 0. A change to either start value
    // has to be made in these checks too.
    QCOMPARE(profile.saleInvoiceCounter, qint64(1));
    QCOMPARE(profile.purchaseInvoiceCounter, qint64(1));
    QCOMPARE(profile.dueInvoiceCounter, qint64(1));
    QCOMPARE(profile.shopOpeningBalance, qint64(0));
    QCOMPARE(profile.remainingShopBalance, qint64(0));
}

// Makes a main function without a GUI application. The include that follows brings in the code moc
// generates, which is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(PersonalInformationModelTest)
#include "personal_information_model_test.moc"
