/*
 * Checks the reading and key order of four small records: expenses, incomes and the category of
 * each. One table serves them all: its type column names the model, and reads() uses it to pick
 * the right instance of checkReading, while the expected model travels in a QVariant because its
 * C++ type changes from row to row. The writing side is checked by comparing lists of keys.
 */
#include "model/expense_model.h"

#include "model/record_test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tq;
using namespace tq::testing;

namespace {

const QJsonValue kAbsent(QJsonValue::Undefined);

QJsonObject storedExpense()
{
    return {
        {u"expenseDate"_s, u"2024-03-05 08:00:00.000"_s},
        {u"category"_s, u"Transport"_s},
        {u"account"_s, u"Caisse"_s},
        {u"amount"_s, u"2000"_s},
        {u"expanseFor"_s, u"Livraison"_s},
        {u"paymentType"_s, u"Espèce (Cash)"_s},
        {u"referenceNo"_s, u"R-17"_s},
        {u"note"_s, u"Marché central"_s},
        {u"time"_s, 1700000000000LL},
    };
}

ExpenseModel readExpense()
{
    // The members are listed in their declared order, which is not the order of the written keys:
    // account, for example, is written before amount and expanseFor. keyOrder() checks the written
    // one.
    return {
        .expenseDate = u"2024-03-05 08:00:00.000"_s,
        .category = u"Transport"_s,
        .expanseFor = u"Livraison"_s,
        .paymentType = u"Espèce (Cash)"_s,
        .account = u"Caisse"_s,
        .amount = u"2000"_s,
        .referenceNo = u"R-17"_s,
        .note = u"Marché central"_s,
    };
}

// No time is stored here, so the income rows also show that a record without it can be read. The
// note is an empty text, which must stay empty.
QJsonObject storedIncome()
{
    return {
        {u"incomeDate"_s, u"2024-03-06 17:30:00.000"_s},
        {u"category"_s, u"Location"_s},
        {u"account"_s, u"Banque"_s},
        {u"amount"_s, u"15000"_s},
        {u"incomeFor"_s, u"Local du marché"_s},
        {u"paymentType"_s, u"Virement bancaire"_s},
        {u"referenceNo"_s, u"V-3"_s},
        {u"note"_s, u""_s},
    };
}

IncomeModel readIncome()
{
    return {
        .incomeDate = u"2024-03-06 17:30:00.000"_s,
        .category = u"Location"_s,
        .incomeFor = u"Local du marché"_s,
        .paymentType = u"Virement bancaire"_s,
        .account = u"Banque"_s,
        .amount = u"15000"_s,
        .referenceNo = u"V-3"_s,
        .note = u""_s,
    };
}

// Shared by both kinds of category, whose maps have the same two keys. What tells them apart in
// these tests is the model chosen and the label in the failure text.
QJsonObject storedCategory()
{
    return {{u"categoryName"_s, u"Transport"_s}, {u"categoryDescription"_s, u"Livraisons"_s}};
}

} // namespace

class ExpenseModelTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data();
    void reads();
    void keyOrder_data();
    void keyOrder();
};

void ExpenseModelTest::reads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("failure"); // empty: the read succeeds

    QTest::newRow("expense") << u"expense"_s << QJsonValue(storedExpense())
                             << QVariant::fromValue(readExpense()) << QString();
    // Two lenient rules in one row: a missing note reads as the text null, and an amount stored as
    // the number 2000.5 is turned into the text "2000.5".
    ExpenseModel noNote = readExpense();
    noNote.note = u"null"_s;
    noNote.amount = u"2000.5"_s;
    QTest::newRow("expense without note, amount as a number")
        << u"expense"_s
        << QJsonValue(changed(storedExpense(), {{u"note"_s, kAbsent}, {u"amount"_s, 2000.5}}))
        << QVariant::fromValue(noNote) << QString();
    // The time has no counterpart in the expected models, yet a wrong one is not ignored: a text
    // in its place makes the whole record fail.
    QTest::newRow("expense time as text")
        << u"expense"_s << QJsonValue(changed(storedExpense(), {{u"time"_s, u"hier"_s}}))
        << QVariant() << u"Dépense illisible : la valeur « time »"_s;
    QTest::newRow("expense not a map")
        << u"expense"_s << QJsonValue(2000) << QVariant() << u"ce n’est pas un enregistrement"_s;

    // The income uses incomeDate and incomeFor where the expense uses expenseDate and expanseFor.
    // A reader copied from the expense without changing those keys would fail this row.
    QTest::newRow("income, date and purpose from their own keys")
        << u"income"_s << QJsonValue(storedIncome()) << QVariant::fromValue(readIncome())
        << QString();
    IncomeModel noPurpose = readIncome();
    noPurpose.incomeFor = u"null"_s;
    QTest::newRow("income without purpose")
        << u"income"_s << QJsonValue(changed(storedIncome(), {{u"incomeFor"_s, kAbsent}}))
        << QVariant::fromValue(noPurpose) << QString();

    QTest::newRow("expense category")
        << u"expenseCategory"_s << QJsonValue(storedCategory())
        << QVariant::fromValue(ExpenseCategoryModel{u"Transport"_s, u"Livraisons"_s}) << QString();
    // Unlike the note of an expense, the description of a category is required: when its key is
    // missing the read fails, with no text put in its place.
    QTest::newRow("expense category without description")
        << u"expenseCategory"_s
        << QJsonValue(changed(storedCategory(), {{u"categoryDescription"_s, kAbsent}}))
        << QVariant()
        << u"Catégorie de dépense illisible : la valeur « categoryDescription » manque."_s;
    QTest::newRow("income category")
        << u"incomeCategory"_s << QJsonValue(storedCategory())
        << QVariant::fromValue(IncomeCategoryModel{u"Transport"_s, u"Livraisons"_s}) << QString();
    // A name stored as 4 is refused, not converted to text as the amount of an expense is.
    QTest::newRow("income category name as a number")
        << u"incomeCategory"_s << QJsonValue(changed(storedCategory(), {{u"categoryName"_s, 4}}))
        << QVariant() << u"Catégorie de revenu illisible : la valeur « categoryName »"_s;
}

void ExpenseModelTest::reads()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, expected);
    QFETCH(QString, failure);
    // checkReading needs its model at compile time, so the text is turned into a type here. A type
    // without a branch of its own is read as an expense, so a new kind of record needs a branch as
    // well as rows.
    if (type == u"income"_s)
        checkReading<IncomeModel>(stored, expected, failure);
    else if (type == u"expenseCategory"_s)
        checkReading<ExpenseCategoryModel>(stored, expected, failure);
    else if (type == u"incomeCategory"_s)
        checkReading<IncomeCategoryModel>(stored, expected, failure);
    else
        checkReading<ExpenseModel>(stored, expected, failure);
}

void ExpenseModelTest::keyOrder_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected");

    // The keys are computed while the table is built, so that keyOrder() can compare plain lists
    // without knowing the model.
    QTest::newRow("expense") << keysOf(readExpense().toFields())
                             << QStringList{u"expenseDate"_s, u"category"_s,   u"account"_s,
                                            u"amount"_s,      u"expanseFor"_s, u"paymentType"_s,
                                            u"referenceNo"_s, u"note"_s,       u"time"_s};
    QTest::newRow("income") << keysOf(readIncome().toFields())
                            << QStringList{u"incomeDate"_s,  u"category"_s,  u"account"_s,
                                           u"amount"_s,      u"incomeFor"_s, u"paymentType"_s,
                                           u"referenceNo"_s, u"note"_s,      u"time"_s};
    const QStringList categoryKeys = {u"categoryName"_s, u"categoryDescription"_s, u"time"_s};
    // Default models are enough, as the keys are written even when the values are empty.
    QTest::newRow("expense category") << keysOf(ExpenseCategoryModel().toFields()) << categoryKeys;
    QTest::newRow("income category") << keysOf(IncomeCategoryModel().toFields()) << categoryKeys;
}

void ExpenseModelTest::keyOrder()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    QCOMPARE(keys, expected);
}

QTEST_GUILESS_MAIN(ExpenseModelTest)
#include "expense_model_test.moc"
