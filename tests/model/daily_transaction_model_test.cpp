/*
 * Checks the journal entry, a record that carries its amounts as Money and may hold the sale,
 * purchase, due, income or expense behind it as a nested record. The reading rows alter one stored
 * sale entry and expect a model or a failure text. Other tests cover the sign of the cash movement
 * for each type of entry and the form in which nested records are written. The nested fixtures are
 * made with the models' own toJson, so a change in how a sale or an expense is written also
 * reaches the reading rows here.
 */
#include "model/daily_transaction_model.h"

#include "model/record_test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::testing;

namespace {

const QJsonValue kAbsent(QJsonValue::Undefined);

SaleTransactionModel sale()
{
    SaleTransactionModel sale;
    sale.customerName = u"Moussa Diop"_s;
    sale.customerPhone = u"771234567"_s;
    sale.customerType = u"Détaillant"_s;
    sale.invoiceNumber = u"12"_s;
    sale.purchaseDate = u"2024-03-05 10:15:00.123"_s;
    // Money counts in hundredths, so fromWhole(4500) equals fromHundredths(450000).
    sale.totalAmount = Money::fromWhole(4500);
    sale.amountReceipt = Money::fromWhole(4500);
    sale.lossProfit = Money::fromWhole(600);
    sale.isPaid = true;
    sale.paymentType = u"Espèce (Cash)"_s;
    sale.sellerName = u"Admin"_s;
    return sale;
}

ExpenseModel expense()
{
    ExpenseModel expense;
    expense.expenseDate = u"2024-03-05 08:00:00.000"_s;
    expense.category = u"Transport"_s;
    expense.expanseFor = u"Livraison"_s;
    expense.paymentType = u"Espèce (Cash)"_s;
    expense.account = u"Caisse"_s;
    expense.amount = u"2000"_s;
    // The word null as a text, not a missing value. It has to come back from the nested record as
    // the same text.
    expense.referenceNo = u"null"_s;
    expense.note = u"null"_s;
    return expense;
}

// The sale is the one nested record present; the other four are stored as JSON null, which must
// read as no record at all.
QJsonObject storedEntry()
{
    return {
        {u"name"_s, u"Moussa Diop"_s},
        {u"date"_s, u"2024-03-05 10:15:00.123"_s},
        {u"type"_s, u"Vente"_s},
        {u"total"_s, 4500},
        {u"paymentIn"_s, 4500},
        {u"paymentOut"_s, 0},
        {u"remainingBalance"_s, 65750},
        {u"id"_s, u"12"_s},
        {u"saleTransactionModel"_s, sale().toJson()},
        {u"purchaseTransactionModel"_s, QJsonValue()},
        {u"dueTransactionModel"_s, QJsonValue()},
        {u"incomeModel"_s, QJsonValue()},
        {u"expenseModel"_s, QJsonValue()},
        {u"time"_s, 1700000000000LL},
    };
}

DailyTransactionModel readEntry()
{
    // paymentOut is not set, so the default amount must equal the stored 0. The four nested
    // records that are stored as null stay unset too.
    DailyTransactionModel entry;
    entry.name = u"Moussa Diop"_s;
    entry.date = u"2024-03-05 10:15:00.123"_s;
    entry.type = u"Vente"_s;
    entry.id = u"12"_s;
    entry.total = Money::fromWhole(4500);
    entry.paymentIn = Money::fromWhole(4500);
    entry.remainingBalance = Money::fromWhole(65750);
    entry.saleTransactionModel = sale();
    return entry;
}

} // namespace

class DailyTransactionModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void movement_data();
    void movement();
    void writesNestedRecordsAsMaps();
};

void DailyTransactionModelTest::reads_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds

    const auto reads = [](const char* name, const JsonFields& stored,
                          const DailyTransactionModel& expected) {
        QTest::newRow(name) << QJsonValue(changed(storedEntry(), stored))
                            << QVariant::fromValue(expected) << QString();
    };
    const auto damaged = [](const char* name, const JsonFields& stored, const QString& failure) {
        QTest::newRow(name) << QJsonValue(changed(storedEntry(), stored)) << QVariant() << failure;
    };

    reads("sale entry", {}, readEntry());
    // Two forms of amount in one row: 84.10000000000002 is rounded to 8410 hundredths, which
    // removes the floating-point residue, and the text "-120.5" becomes -12050, so both text and
    // negative values are accepted.
    DailyTransactionModel textAmounts = readEntry();
    textAmounts.total = Money::fromHundredths(8410);
    textAmounts.remainingBalance = Money::fromHundredths(-12050);
    reads("amounts as text and with residue",
          {{u"total"_s, 84.10000000000002}, {u"remainingBalance"_s, u"-120.5"_s}}, textAmounts);
    // Turns the sale entry into an expense. The sale key is missing here instead of null, and both
    // forms must read as no record. The total stays at 4500 beside a payment of 2000, so the row
    // also expects the reader to take amounts as stored, without checking one against another.
    DailyTransactionModel expenseEntry = readEntry();
    expenseEntry.type = u"Dépense"_s;
    expenseEntry.paymentIn = Money();
    expenseEntry.paymentOut = Money::fromWhole(2000);
    expenseEntry.saleTransactionModel.reset();
    expenseEntry.expenseModel = expense();
    reads("expense entry",
          {{u"type"_s, u"Dépense"_s},
           {u"paymentIn"_s, 0},
           {u"paymentOut"_s, 2000},
           {u"saleTransactionModel"_s, kAbsent},
           {u"expenseModel"_s, expense().toJson()}},
          expenseEntry);
    // A missing name or id reads as the four-letter text null, not as an empty text.
    DailyTransactionModel unnamed = readEntry();
    unnamed.name = u"null"_s;
    unnamed.id = u"null"_s;
    reads("name and id absent read null", {{u"name"_s, kAbsent}, {u"id"_s, kAbsent}}, unnamed);

    damaged("without paymentOut", {{u"paymentOut"_s, kAbsent}},
            u"Écriture du journal illisible : la valeur « paymentOut » manque."_s);
    damaged("balance not a number", {{u"remainingBalance"_s, u"n/a"_s}},
            u"« remainingBalance » doit être un montant"_s);
    // The damage sits one level down. The failure must name the outer key and repeat the inner
    // message in brackets, so that the user can see which value of which record is missing.
    QJsonObject saleWithoutProfit = sale().toJson();
    saleWithoutProfit.remove(u"lossProfit"_s);
    damaged("nested sale without lossProfit", {{u"saleTransactionModel"_s, saleWithoutProfit}},
            u"la valeur « saleTransactionModel » est illisible (Vente illisible : la valeur "
            u"« lossProfit » manque.)"_s);
    // A nested record that is present but is not a map makes the whole entry fail; it is not
    // treated as absent. The next row expects the same for an empty list.
    damaged("nested expense as text", {{u"expenseModel"_s, u"Livraison"_s}},
            u"« expenseModel » est illisible"_s);
    damaged("nested due as a list", {{u"dueTransactionModel"_s, QJsonArray()}},
            u"« dueTransactionModel » est illisible"_s);
}

void DailyTransactionModelTest::reads()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, expected);
    QFETCH(QString, failure);
    checkReading<DailyTransactionModel>(stored, expected, failure);
}

void DailyTransactionModelTest::movement_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("addsCash");
    // With 1500 in and 400 out, an entry that adds cash moves +1500, or 150000 hundredths, and one
    // that does not moves -400, or -40000. The two amounts differ so that picking the wrong one,
    // or netting them to 1100, fails.
    QTest::addColumn<qint64>("movement"); // in hundredths, with 1500 in and 400 out

    QTest::newRow("sale") << u"Vente"_s << true << qint64(150000);
    QTest::newRow("due collected") << u"Encaissement"_s << true << qint64(150000);
    QTest::newRow("income") << u"Revenu"_s << true << qint64(150000);
    QTest::newRow("due paid") << u"Paiement dû"_s << false << qint64(-40000);
    QTest::newRow("expense") << u"Dépense"_s << false << qint64(-40000);
    QTest::newRow("purchase") << u"Achat"_s << false << qint64(-40000);
    // The type is matched with its exact case: "vente" is not taken for a sale and so counts as
    // money going out.
    QTest::newRow("sale in lower case") << u"vente"_s << false << qint64(-40000);
}

void DailyTransactionModelTest::movement()
{
    QFETCH(QString, type);
    QFETCH(bool, addsCash);
    QFETCH(qint64, movement);
    // Both payments are set whatever the type, which makes the type alone decide the result.
    DailyTransactionModel entry;
    entry.type = type;
    entry.paymentIn = Money::fromWhole(1500);
    entry.paymentOut = Money::fromWhole(400);
    QCOMPARE(entry.addsCash(), addsCash);
    QCOMPARE(entry.movement(), Money::fromHundredths(movement));
}

void DailyTransactionModelTest::writesNestedRecordsAsMaps()
{
    const JsonFields fields = readEntry().toFields();
    // The extra parentheses keep the macro from splitting the list at its commas, as braces do not
    // protect them.
    QCOMPARE(keysOf(fields), (QStringList{u"name"_s, u"date"_s, u"type"_s, u"total"_s,
                                          u"paymentIn"_s, u"paymentOut"_s, u"remainingBalance"_s,
                                          u"id"_s, u"saleTransactionModel"_s,
                                          u"purchaseTransactionModel"_s, u"dueTransactionModel"_s,
                                          u"incomeModel"_s, u"expenseModel"_s, u"time"_s}));
    const QJsonObject written = recordjson::toObject(fields);
    QJsonObject nested = written.value(u"saleTransactionModel"_s).toObject();
    // The presence of the time is checked first, then it is removed from both sides, because they
    // come from two separate writes and the comparison is about the other fields.
    QVERIFY(nested.contains(u"time"_s));
    nested.remove(u"time"_s);
    QJsonObject expected = sale().toJson();
    expected.remove(u"time"_s);
    QCOMPARE(nested, expected);
    // Records that are not there still get their key, with null as the value. Leaving the key out
    // would fail the first check, and an undefined value is not equal to the null of the second.
    for (const QString& key : {u"purchaseTransactionModel"_s, u"dueTransactionModel"_s,
                               u"incomeModel"_s, u"expenseModel"_s}) {
        QVERIFY2(written.contains(key), qPrintable(key));
        QCOMPARE(written.value(key), QJsonValue());
    }
}

QTEST_GUILESS_MAIN(DailyTransactionModelTest)
#include "daily_transaction_model_test.moc"
