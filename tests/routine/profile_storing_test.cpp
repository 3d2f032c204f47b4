/*
 * Runs ProfileStoring against a running store and checks the profile record the store then holds,
 * not only the result handed back. Each test signs up an account, builds a Till on it, sends an
 * add or an edit through `finish`, then reads the record again with storedAt. Expected records
 * start from the same PersonalInformationModel given to the routine, so a field that is lost or
 * altered on the way shows up as a difference. Faults and seeded records must be in place before
 * the routine runs.
 */
#include "routine/profile_storing.h"

#include "routine_till.h"
#include "routine_test.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::test;
using namespace tq::store;
using namespace tq::store::test;

namespace {

// The starting profile of these tests: an opening balance of 10000 and a running balance of 34000,
// the latter held as text when `remainingAsText` is set. The sums in the edit rows are counted
// from these two amounts.
Json shopProfile(bool remainingAsText)
{
    return profileRecord("", remainingAsText);
}

// Crosses from the store's Json to Qt's by way of text, as the two libraries share no type. An
// unreadable fixture aborts the run: QVERIFY returns without a value, so it can't be used in a
// function that returns one.
PersonalInformationModel modelOf(const Json& profile)
{
    const Result<PersonalInformationModel> read = PersonalInformationModel::fromJson(
        QJsonDocument::fromJson(QByteArray::fromStdString(profile.dump())).object());
    if (!read)
        qFatal("unreadable profile: %s", qPrintable(read.error().message));
    return read.value();
}

Json jsonOf(const QJsonObject& object)
{
    return Json::parse(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
}

} // namespace

class ProfileStoringTest final : public RoutineTest {
    Q_OBJECT

private Q_SLOTS:
    void addWritesTheWholeProfile();
    void aRefusedAddSaysWhy_data();
    void aRefusedAddSaysWhy();
    void editWritesTheFieldsAndMovesTheBalance_data();
    void editWritesTheFieldsAndMovesTheBalance();
    void aResentEditMovesNothing();
};

void ProfileStoringTest::addWritesTheWholeProfile()
{
    RunningStore store;
    const Account owner = store.signUp("patron@example.com");
    Till till(store, file(u"add.ini"_s), owner);
    ProfileStoring profile(till.clients.rest, till.state);

    const PersonalInformationModel shown = modelOf(shopProfile(false));
    QVERIFY(finish(profile.add(shown)));
    Json stored = storedAt(store, owner, kProfile);
    QVERIFY(stored.contains("time"));
    // The time is checked for presence only and dropped from both sides, so the comparison covers
    // the other fields.
    stored.erase("time");
    Json expected = jsonOf(shown.toJson());
    expected.erase("time");
    TQ_COMPARE_JSON(stored, expected);
}

void ProfileStoringTest::aRefusedAddSaysWhy_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // 507 has a message of its own; another status gets the general one with its number in it.
    QTest::newRow("a full disk") << 507 << diskFullError().message;
    QTest::newRow("another refusal") << 503 << u"L’enregistrement a échoué (erreur 503)."_s;
}

void ProfileStoringTest::aRefusedAddSaysWhy()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    auto faults = std::make_shared<FaultHooks>();
    RunningStore store(faultySettings(faults));
    const Account owner = store.signUp("patron@example.com");
    Till till(store, file(u"refused.ini"_s), owner);
    ProfileStoring profile(till.clients.rest, till.state);
    // Armed once the account and the till exist, so that it is the write of `add` that meets the
    // refusal.
    faults->refuseNextWrite(status, "Personal Information");

    const Result<Done> stored = finish(profile.add(modelOf(shopProfile(false))));
    QVERIFY(!stored);
    QCOMPARE(stored.error().message, message);
    QVERIFY(storedAt(store, owner, kProfile).is_null());
}

void ProfileStoringTest::editWritesTheFieldsAndMovesTheBalance_data()
{
    // `opening` is the balance the edit sends, `remaining` the running balance expected
    // afterwards. With a stored profile the running balance moves by the change in the opening
    // one: 34000 + (12500 - 10000) = 36500, and 34000 + (0 - 10000) = 24000. Without a profile
    // there is nothing to move, and it starts at the opening balance, 12500.
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<bool>("remainingAsText");
    QTest::addColumn<qint64>("opening");
    QTest::addColumn<qint64>("remaining");

    QTest::newRow("the opening balance unchanged leaves the running balance")
        << true << false << qint64(10000) << qint64(34000);
    QTest::newRow("12500 moves the running balance by the 2500 difference")
        << true << false << qint64(12500) << qint64(36500);
    QTest::newRow("0 moves the balance by -10000") << true << false << qint64(0) << qint64(24000);
    QTest::newRow("a running balance stored as text moves as well")
        << true << true << qint64(12500) << qint64(36500);
    QTest::newRow("a shop without a profile gets a whole one")
        << false << false << qint64(12500) << qint64(12500);
}

void ProfileStoringTest::editWritesTheFieldsAndMovesTheBalance()
{
    QFETCH(bool, hasProfile);
    QFETCH(bool, remainingAsText);
    QFETCH(qint64, opening);
    QFETCH(qint64, remaining);
    RunningStore store;
    const Account owner = store.signUp("patron@example.com");
    const PersonalInformationModel shown = modelOf(shopProfile(remainingAsText));
    Json expected = jsonOf(shown.toJson());
    if (hasProfile) {
        store.seed({owner.uid, kProfile}, shopProfile(remainingAsText));
        // Another till sold meanwhile: the counters it raised stay.
        for (const char* counter :
             {"saleInvoiceCounter", "purchaseInvoiceCounter", "dueInvoiceCounter"}) {
            // The 20s go into the store and into `expected` but not into `shown`, so an edit that
            // wrote the counters of its outdated model back would be caught.
            store.seed({owner.uid, kProfile, counter}, 20);
            expected[counter] = 20;
        }
    }
    Till till(store, file(u"edit.ini"_s), owner);
    ProfileStoring profile(till.clients.rest, till.state);

    ProfileStoring::Edit edit;
    edit.fields = {{u"companyName"_s, u"Chez Awa"_s}, {u"countryName"_s, u"Dakar"_s}};
    edit.openingBalance = opening;
    QVERIFY(finish(profile.edit(shown, edit)));

    expected.erase("time");
    expected["companyName"] = "Chez Awa";
    expected["countryName"] = "Dakar";
    // Set last, over the values taken from `shown`; the fields the edit doesn't name must come out
    // as they were, or be written whole when there was no profile.
    expected["shopOpeningBalance"] = opening;
    expected["remainingShopBalance"] = remaining;
    Json stored = storedAt(store, owner, kProfile);
    stored.erase("time");
    TQ_COMPARE_JSON(stored, expected);
}

// Sends one edit twice from the same outdated model, as after an answer that never came. The first
// send takes 34000 to 36500; the second finds the opening balance already at 12500 and must add
// nothing. Counting from the model's 10000 each time would end at 39000.
void ProfileStoringTest::aResentEditMovesNothing()
{
    RunningStore store;
    const Account owner = store.signUp("patron@example.com");
    store.seed({owner.uid, kProfile}, shopProfile(false));
    Till till(store, file(u"resend.ini"_s), owner);
    ProfileStoring profile(till.clients.rest, till.state);

    ProfileStoring::Edit edit;
    edit.openingBalance = 12500;
    for (int send = 0; send < 2; ++send)
        QVERIFY(finish(profile.edit(modelOf(shopProfile(false)), edit)));
    QCOMPARE(storedAt(store, owner, kProfile).value("remainingShopBalance", 0), 36500);
}

QTEST_GUILESS_MAIN(ProfileStoringTest)
#include "profile_storing_test.moc"
