/*
 * Checks how a sub-user's role record is read, written and recognised in a server answer. Most
 * tests take the complete record from storedRole(), alter one key and pass it to
 * UserRoleModel::fromJson(), then look at the model, its error or what it writes back. The two
 * flag lists carry the central rule: a missing required grant makes the record unreadable, while a
 * missing later one reads as refused. The last test covers fromOwnRoleAnswer(), where the HTTP
 * status and body together decide between an owner, a sub-user and a failure.
 */
#include "model/user_role_model.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// Each of these eleven must be present as a boolean. The list drives both the fixture and the rows
// of several tests, so a new required grant belongs here and in the table of granted().
const QStringList kRequiredFlags = {
    u"salePermission"_s,      u"partiesPermission"_s,      u"purchasePermission"_s,
    u"productPermission"_s,   u"profileEditPermission"_s,  u"lossProfitPermission"_s,
    u"dueListPermission"_s,   u"stockPermission"_s,        u"reportsPermission"_s,
    u"salesListPermission"_s, u"purchaseListPermission"_s,
};
// These four may be absent from a record, and absence means refused. They are still type-checked
// when present: a number in ledgerPermission fails the read.
const QStringList kOptionalFlags = {u"addExpensePermission"_s, u"ledgerPermission"_s,
                                    u"incomePermission"_s, u"dailyTransActionPermission"_s};

// A record as another till writes it: every value present, every grant given.
QJsonObject storedRole()
{
    QJsonObject role{{u"email"_s, u"caisse@example.com"_s},
                     {u"userTitle"_s, u"Caissier"_s},
                     {u"databaseId"_s, u"Ow9nerAccountId0000000000001"_s},
                     {u"userRoleName"_s, u"Caisse"_s},
                     {u"time"_s, 1700000000000LL}};
    // Grants start out true so that a test can refuse a single one and see it stand out from the
    // others.
    for (const QString& key : kRequiredFlags + kOptionalFlags)
        role.insert(key, true);
    return role;
}

// The grant a record names, as read.
bool granted(const Permissions& p, const QString& key)
{
    // Pairs each key with its field by hand, independently of the model's own mapping. A wrong
    // pair here would make a correct model look broken.
    const QList<QPair<QString, bool>> all = {
        {u"salePermission"_s, p.salePermission},
        {u"partiesPermission"_s, p.partiesPermission},
        {u"purchasePermission"_s, p.purchasePermission},
        {u"productPermission"_s, p.productPermission},
        {u"profileEditPermission"_s, p.profileEditPermission},
        {u"addExpensePermission"_s, p.addExpensePermission},
        {u"lossProfitPermission"_s, p.lossProfitPermission},
        {u"dueListPermission"_s, p.dueListPermission},
        {u"stockPermission"_s, p.stockPermission},
        {u"reportsPermission"_s, p.reportsPermission},
        {u"salesListPermission"_s, p.salesListPermission},
        {u"purchaseListPermission"_s, p.purchaseListPermission},
        {u"dailyTransActionPermission"_s, p.dailyTransActionPermission},
        {u"incomePermission"_s, p.incomePermission},
        {u"ledgerPermission"_s, p.ledgerPermission},
    };
    for (const auto& [name, value] : all) {
        if (name == key)
            return value;
    }
    // A key missing from the table is a mistake in the test data, so the run aborts instead of
    // returning a grant that could pass by chance. qFatal does not return, hence no value after
    // it.
    qFatal("unknown permission");
}

} // namespace

// The slots taking rows rely on a partner ending in _data. Each test builds its own record, so
// they can run alone or in any order.
class UserRoleModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCompleteRecordReads();
    void eachGrantIsReadFromItsOwnKey_data();
    void eachGrantIsReadFromItsOwnKey();
    void laterGrantsReadAsRefusedWhenAbsent_data();
    void laterGrantsReadAsRefusedWhenAbsent();
    void damagedRecordsFail_data();
    void damagedRecordsFail();
    void optionalValuesMayBeAbsent();
    void aStoredPasswordIsNeverWrittenBack();
    void serialisedKeyOrder();
    void writtenRecordReadsBack();
    void ownRoleAnswer_data();
    void ownRoleAnswer();
};

// A record with all grants given equals a default Permissions, so a newly built model starts with
// everything granted. The record holds neither a role key nor a password, and both must be
// reported as missing.
void UserRoleModelTest::aCompleteRecordReads()
{
    const Result<UserRoleModel> role = UserRoleModel::fromJson(storedRole());
    QVERIFY(role.ok());
    QCOMPARE(role.value().email, u"caisse@example.com"_s);
    QCOMPARE(role.value().userTitle, u"Caissier"_s);
    QCOMPARE(role.value().databaseId, u"Ow9nerAccountId0000000000001"_s);
    QCOMPARE(role.value().userRoleName, std::optional<QString>(u"Caisse"_s));
    QVERIFY(role.value().permissions == Permissions{});
    QVERIFY(!role.value().roleKey);
    QVERIFY(!role.value().hasStoredPassword);
}

void UserRoleModelTest::eachGrantIsReadFromItsOwnKey_data()
{
    QTest::addColumn<QString>("key");
    for (const QString& key : kRequiredFlags + kOptionalFlags)
        QTest::newRow(qPrintable(key + u" refused alone"_s)) << key;
}

// Refuses one grant and checks all fifteen. With stockPermission false, only that one may read
// false; if two keys were swapped in the model, the wrong field would turn false and the
// comparison would fail. The last check does the same for writing.
void UserRoleModelTest::eachGrantIsReadFromItsOwnKey()
{
    QFETCH(QString, key);
    QJsonObject json = storedRole();
    json.insert(key, false);
    const Result<UserRoleModel> role = UserRoleModel::fromJson(json);
    QVERIFY(role.ok());
    for (const QString& other : kRequiredFlags + kOptionalFlags)
        QCOMPARE(granted(role.value().permissions, other), other != key);
    QCOMPARE(role.value().toJson().value(key), QJsonValue(false));
}

void UserRoleModelTest::laterGrantsReadAsRefusedWhenAbsent_data()
{
    QTest::addColumn<QString>("key");
    for (const QString& key : kOptionalFlags)
        QTest::newRow(qPrintable(u"without "_s + key)) << key;
}

// The fixture grants everything and so does a default Permissions, so a reader that merely skipped
// the absent key would leave the grant given. Refusal has to be set explicitly.
void UserRoleModelTest::laterGrantsReadAsRefusedWhenAbsent()
{
    QFETCH(QString, key);
    QJsonObject json = storedRole();
    json.remove(key);
    const Result<UserRoleModel> role = UserRoleModel::fromJson(json);
    QVERIFY(role.ok());
    QVERIFY(!granted(role.value().permissions, key));
}

// Each row spoils one key, either by removing it or by giving it a value of the wrong kind.
// Optional keys appear too: they may be missing, but a wrong type is still an error.
void UserRoleModelTest::damagedRecordsFail_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed

    const QJsonValue absent(QJsonValue::Undefined);
    for (const QString& key : {u"email"_s, u"userTitle"_s, u"databaseId"_s})
        QTest::newRow(qPrintable(u"without "_s + key)) << key << absent;
    for (const QString& key : kRequiredFlags)
        QTest::newRow(qPrintable(u"without "_s + key)) << key << absent;
    QTest::newRow("email as a number") << u"email"_s << QJsonValue(12);
    // The key is present here, but null does not count as a text, so a required value cannot be
    // stored as null.
    QTest::newRow("databaseId as null") << u"databaseId"_s << QJsonValue();
    QTest::newRow("required grant as text") << u"stockPermission"_s << QJsonValue(u"true"_s);
    QTest::newRow("later grant as a number") << u"ledgerPermission"_s << QJsonValue(1);
    QTest::newRow("role name as a flag") << u"userRoleName"_s << QJsonValue(true);
    // Only the presence of a password is kept in the model, yet its type is checked like the rest.
    QTest::newRow("stored password as a number") << u"mdp"_s << QJsonValue(1234);
    // Reading validates the time even though writing replaces it: it must be a whole number,
    // neither fractional nor a text.
    QTest::newRow("time with a fraction") << u"time"_s << QJsonValue(1700000000000.5);
    QTest::newRow("time as text") << u"time"_s << QJsonValue(u"1700000000000"_s);
}

// Besides the code, the message must name the offending key between French quotes, so that a
// failure caused by some other key does not pass for the expected one.
void UserRoleModelTest::damagedRecordsFail()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QJsonObject json = storedRole();
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    const Result<UserRoleModel> role = UserRoleModel::fromJson(json);
    QVERIFY(!role.ok());
    QCOMPARE(role.error().code, u"INVALID_RECORD"_s);
    QVERIFY2(role.error().message.startsWith(u"Rôle illisible"_s),
             qPrintable(role.error().message));
    QVERIFY2(role.error().message.contains(u"« "_s + key + u" »"_s),
             qPrintable(role.error().message));
}

// An absent role name reads as an empty optional and is written as null, keeping its key. The time
// may also be missing. The record itself may not: a text or a null in its place fails, although
// fromOwnRoleAnswer() gives a null body a meaning of its own.
void UserRoleModelTest::optionalValuesMayBeAbsent()
{
    QJsonObject json = storedRole();
    json.remove(u"userRoleName"_s);
    json.remove(u"time"_s);
    const Result<UserRoleModel> role = UserRoleModel::fromJson(json);
    QVERIFY(role.ok());
    QCOMPARE(role.value().userRoleName, std::optional<QString>());
    QCOMPARE(role.value().toJson().value(u"userRoleName"_s), QJsonValue());

    QVERIFY(!UserRoleModel::fromJson(QJsonValue(u"Caissier"_s)).ok());
    QVERIFY(!UserRoleModel::fromJson(QJsonValue()).ok());
}

// Reading reduces the password to a flag, so rewriting a record that held one drops it. The role
// key is set by hand because it is not part of the record, and it must stay out of the output as
// well.
void UserRoleModelTest::aStoredPasswordIsNeverWrittenBack()
{
    QJsonObject json = storedRole();
    json.insert(u"mdp"_s, u"motdepasse42"_s);
    Result<UserRoleModel> role = UserRoleModel::fromJson(json);
    QVERIFY(role.ok());
    QVERIFY(role.value().hasStoredPassword);
    role.value().roleKey = u"Sub0000000000000000000000001"_s;

    const QJsonObject written = role.value().toJson();
    QVERIFY(!written.contains(u"mdp"_s));
    QVERIFY(!written.contains(u"roleKey"_s));
    // Searches the whole serialised text, which also catches either value written under a
    // different key.
    const QByteArray text = QJsonDocument(written).toJson();
    QVERIFY(!text.contains("motdepasse42"));
    QVERIFY(!text.contains("Sub0000000000000000000000001"));
}

// Uses toFields() since a QJsonObject would return its keys sorted. The later grants are not
// grouped together: addExpensePermission sits among the required ones, and the other three follow
// userRoleName.
void UserRoleModelTest::serialisedKeyOrder()
{
    const QStringList expected = {
        u"email"_s,
        u"userTitle"_s,
        u"databaseId"_s,
        u"salePermission"_s,
        u"partiesPermission"_s,
        u"purchasePermission"_s,
        u"productPermission"_s,
        u"profileEditPermission"_s,
        u"addExpensePermission"_s,
        u"lossProfitPermission"_s,
        u"dueListPermission"_s,
        u"stockPermission"_s,
        u"reportsPermission"_s,
        u"salesListPermission"_s,
        u"purchaseListPermission"_s,
        u"userRoleName"_s,
        u"dailyTransActionPermission"_s,
        u"incomePermission"_s,
        u"ledgerPermission"_s,
        u"time"_s,
    };
    // The two clock readings bracket the call to toFields(), so the written time must fall between
    // them. The fixture's time lies in the past and would fail the lower bound if it were copied
    // through.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const JsonFields fields = UserRoleModel::fromJson(storedRole()).value().toFields();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QStringList keys;
    for (const auto& field : fields)
        keys << field.first;
    QCOMPARE(keys, expected);
    // "time" is the moment of writing, not the stored one.
    const qint64 time = fields.last().second.toInteger();
    QVERIFY2(time >= before && time <= after, qPrintable(QString::number(time)));
}

// Two grants are refused, one required and one later, so the round trip has to carry values that
// differ from the defaults. The role key is left unset because it is not written and would be lost
// on the way.
void UserRoleModelTest::writtenRecordReadsBack()
{
    UserRoleModel role;
    role.email = u"vendeur@example.com"_s;
    role.userTitle = u"Vendeur"_s;
    role.databaseId = u"Ow9nerAccountId0000000000001"_s;
    role.userRoleName = u"Vente"_s;
    role.permissions.ledgerPermission = false;
    role.permissions.stockPermission = false;
    const Result<UserRoleModel> back = UserRoleModel::fromJson(role.toJson());
    QVERIFY(back.ok());
    QVERIFY(back.value() == role);
}

// Null and Undefined bodies mean different things at status 200: null is a valid answer saying
// there is no record, Undefined a body that could not be parsed. The 503 row also has a null body,
// so the status must be judged before the body, or an outage would pass for an owner.
void UserRoleModelTest::ownRoleAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<QString>("errorCode"); // empty: the read succeeds
    QTest::addColumn<bool>("hasRole");

    const QJsonValue notJson(QJsonValue::Undefined);
    QJsonObject damaged = storedRole();
    damaged.remove(u"stockPermission"_s);

    QTest::newRow("no record: an owner") << 200 << QJsonValue() << QString() << false;
    QTest::newRow("a record: a sub-user") << 200 << QJsonValue(storedRole()) << QString() << true;
    QTest::newRow("refused (401)")
        << 401 << QJsonValue(QJsonObject{{u"error"_s, u"x"_s}}) << u"ROLE_LOOKUP_FAILED"_s << false;
    QTest::newRow("unavailable (503)") << 503 << QJsonValue() << u"ROLE_LOOKUP_FAILED"_s << false;
    QTest::newRow("body not JSON") << 200 << notJson << u"INVALID_ANSWER"_s << false;
    QTest::newRow("a text in place of a record")
        << 200 << QJsonValue(u"Caissier"_s) << u"INVALID_RECORD"_s << false;
    QTest::newRow("a damaged record") << 200 << QJsonValue(damaged) << u"INVALID_RECORD"_s << false;
}

// The uid passed in comes back as the role key, since the record does not contain it. For a status
// other than 200, the error must carry that status both as a number and in its message.
void UserRoleModelTest::ownRoleAnswer()
{
    QFETCH(int, status);
    QFETCH(QJsonValue, body);
    QFETCH(QString, errorCode);
    QFETCH(bool, hasRole);

    const QString uid = u"Sub0000000000000000000000001"_s;
    const Result<std::optional<UserRoleModel>> answer =
        UserRoleModel::fromOwnRoleAnswer(status, body, uid);
    if (!errorCode.isEmpty()) {
        QVERIFY(!answer.ok());
        QCOMPARE(answer.error().code, errorCode);
        QVERIFY(!answer.error().message.isEmpty());
        if (status != 200) {
            QCOMPARE(answer.error().status, status);
            QVERIFY(answer.error().message.contains(QString::number(status)));
        }
        // A failed result holds no role, so the checks on the value below apply only to successful
        // answers.
        return;
    }
    QVERIFY(answer.ok());
    // Success alone does not mean a role was found: an owner gives a successful result around an
    // empty optional, and callers have to test both levels.
    QCOMPARE(answer.value().has_value(), hasRole);
    if (hasRole) {
        QCOMPARE(answer.value()->roleKey, std::optional<QString>(uid));
        QCOMPARE(answer.value()->userTitle, u"Caissier"_s);
    }
}

QTEST_GUILESS_MAIN(UserRoleModelTest)
#include "user_role_model_test.moc"
