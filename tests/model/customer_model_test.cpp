/*
 * Checks how a stored customer or supplier map becomes a CustomerModel and which keys it is
 * written back with. Each reading row starts from one complete stored map, changes a few fields
 * through changed(), and states either the expected model or a fragment of the French failure
 * text. The complete map and the complete model describe the same customer, so a field added to
 * one belongs in the other too.
 */
#include "model/customer_model.h"

#include "model/record_test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::testing;

namespace {

// Stands for a key that is not there. It differs from a JSON null, which is a value that is
// present.
const QJsonValue kAbsent(QJsonValue::Undefined);

QJsonObject storedCustomer()
{
    return {
        {u"customerName"_s, u"Moussa Diop"_s},
        {u"phoneNumber"_s, u"771234567"_s},
        {u"type"_s, u"Grossiste"_s},
        {u"profilePicture"_s, u"https://example.com/moussa.png"_s},
        {u"emailAddress"_s, u"moussa@example.com"_s},
        {u"customerAddress"_s, u"Rue 10, Dakar"_s},
        {u"due"_s, u"2500"_s},
        {u"openingBalance"_s, u"1000"_s},
        {u"remainedBalance"_s, u"500"_s},
        {u"time"_s, 1700000000000LL},
    };
}

CustomerModel readCustomer()
{
    // Designated initializers must follow the order in which the members are declared, so moving a
    // member in the model stops this from compiling. The stored key due lands in the member
    // dueAmount.
    return {
        .customerName = u"Moussa Diop"_s,
        .phoneNumber = u"771234567"_s,
        .type = u"Grossiste"_s,
        .profilePicture = u"https://example.com/moussa.png"_s,
        .emailAddress = u"moussa@example.com"_s,
        .customerAddress = u"Rue 10, Dakar"_s,
        .dueAmount = u"2500"_s,
        .openingBalance = u"1000"_s,
        .remainedBalance = u"500"_s,
    };
}

} // namespace

class CustomerModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void theDueIsWrittenUnderDue();
};

void CustomerModelTest::reads_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds

    const auto reads = [](const char* name, const JsonFields& stored,
                          const CustomerModel& expected) {
        QTest::newRow(name) << QJsonValue(changed(storedCustomer(), stored))
                            << QVariant::fromValue(expected) << QString();
    };
    // An invalid QVariant fills the expected column, since a failing row has no model to compare.
    const auto damaged = [](const char* name, const JsonFields& stored, const QString& failure) {
        QTest::newRow(name) << QJsonValue(changed(storedCustomer(), stored)) << QVariant()
                            << failure;
    };

    reads("complete customer", {}, readCustomer());
    CustomerModel supplier = readCustomer();
    supplier.type = u"Fournisseur"_s;
    reads("supplier", {{u"type"_s, u"Fournisseur"_s}}, supplier);
    // Missing balances are tolerated and read as the text 0, not as an empty text. A missing due,
    // tested below, is refused.
    CustomerModel noBalances = readCustomer();
    noBalances.openingBalance = u"0"_s;
    noBalances.remainedBalance = u"0"_s;
    reads("balances absent read 0",
          {{u"openingBalance"_s, kAbsent}, {u"remainedBalance"_s, kAbsent}}, noBalances);

    damaged("without due", {{u"due"_s, kAbsent}}, u"« due » manque"_s);
    // Amounts of a customer are texts: "2500" is accepted, the number 2500 is an error and is not
    // converted. The opening balance follows the same rule.
    damaged("due stored as a number", {{u"due"_s, 2500}}, u"« due » doit être un texte"_s);
    damaged("without customerName", {{u"customerName"_s, kAbsent}}, u"« customerName » manque"_s);
    damaged("without phoneNumber", {{u"phoneNumber"_s, kAbsent}}, u"« phoneNumber » manque"_s);
    damaged("email as a flag", {{u"emailAddress"_s, false}},
            u"« emailAddress » doit être un texte"_s);
    damaged("opening balance as a number", {{u"openingBalance"_s, 1000}},
            u"« openingBalance » doit être un texte"_s);
    QTest::newRow("not a map") << QJsonValue(u"Moussa"_s) << QVariant()
                               << u"Client ou fournisseur illisible : ce n’est pas un "
                                  u"enregistrement."_s;
}

void CustomerModelTest::reads()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, expected);
    QFETCH(QString, failure);
    checkReading<CustomerModel>(stored, expected, failure);
}

void CustomerModelTest::theDueIsWrittenUnderDue()
{
    // The order matters as well as the names, because two QStringList values are equal only when
    // they match position by position.
    const QStringList expected = {
        u"customerName"_s,
        u"phoneNumber"_s,
        u"type"_s,
        u"profilePicture"_s,
        u"emailAddress"_s,
        u"customerAddress"_s,
        u"due"_s,
        u"openingBalance"_s,
        u"remainedBalance"_s,
        u"time"_s,
    };
    QCOMPARE(keysOf(readCustomer().toFields()), expected);
    // Guards the one key that differs from its member name: dueAmount has to go out as due, still
    // as text.
    QCOMPARE(readCustomer().toJson().value(u"due"_s), QJsonValue(u"2500"_s));
}

QTEST_GUILESS_MAIN(CustomerModelTest)
#include "customer_model_test.moc"
