/*
 * Reads and writes expenses, incomes and their categories, with one set of templates for each pair
 * of alike models. For expenses and incomes, a table of keys and member pointers drives both
 * readEntry() and entryFields(), so a key added to it is read and written alike. Categories have
 * two fixed texts and need no table. The public methods just pick the template and the record name
 * used in errors.
 */
#include "model/expense_model.h"

#include "model/text_pool.h"

using namespace Qt::StringLiterals;

namespace tq {

using recordjson::RecordReader;

namespace {

const QString kExpense = u"Dépense"_s;
const QString kIncome = u"Revenu"_s;
const QString kExpenseCategory = u"Catégorie de dépense"_s;
const QString kIncomeCategory = u"Catégorie de revenu"_s;

// Pairs a stored key with the member that holds its text, so that one loop can serve both models.
template <typename T> using EntryTexts = QList<QPair<QString, QString T::*>>;

// The texts of an entry in their stored order; expenses and income differ only in the names of
// their date and purpose.
const EntryTexts<ExpenseModel>& entryTexts(const ExpenseModel*)
{
    // Built on the first call and then shared by reference. The key "expanseFor" is spelled as it
    // is stored: another spelling would no longer find the purpose in existing records.
    static const EntryTexts<ExpenseModel> texts = {
        {u"expenseDate"_s, &ExpenseModel::expenseDate},
        {u"category"_s, &ExpenseModel::category},
        {u"account"_s, &ExpenseModel::account},
        {u"amount"_s, &ExpenseModel::amount},
        {u"expanseFor"_s, &ExpenseModel::expanseFor},
        {u"paymentType"_s, &ExpenseModel::paymentType},
        {u"referenceNo"_s, &ExpenseModel::referenceNo},
        {u"note"_s, &ExpenseModel::note},
    };
    return texts;
}

// The pointer is not read; its type alone selects this table over the one for expenses.
const EntryTexts<IncomeModel>& entryTexts(const IncomeModel*)
{
    static const EntryTexts<IncomeModel> texts = {
        {u"incomeDate"_s, &IncomeModel::incomeDate},
        {u"category"_s, &IncomeModel::category},
        {u"account"_s, &IncomeModel::account},
        {u"amount"_s, &IncomeModel::amount},
        {u"incomeFor"_s, &IncomeModel::incomeFor},
        {u"paymentType"_s, &IncomeModel::paymentType},
        {u"referenceNo"_s, &IncomeModel::referenceNo},
        {u"note"_s, &IncomeModel::note},
    };
    return texts;
}

// Every value reads as its text form, so an entry never fails for a missing one.
template <typename T> Result<T> readEntry(const QJsonValue& json, const QString& recordName)
{
    if (!json.isObject())
        return recordjson::notARecord(recordName);
    RecordReader r(json.toObject(), recordName);
    // Dates, references and notes are the entry's own; its other texts recur.
    static const QStringList own = {u"expenseDate"_s, u"incomeDate"_s, u"referenceNo"_s, u"note"_s};
    T entry;
    // A category such as "Transport" goes through the pool, so that entries naming it can share
    // one text, while a note is kept apart. The list above names both dates because it serves both
    // models.
    for (const auto& [key, member] : entryTexts(&entry))
        entry.*member = own.contains(key) ? r.textForm(key) : TextPool::share(r.textForm(key));
    return r.finish(std::move(entry));
}

template <typename T> JsonFields entryFields(const T& entry)
{
    JsonFields fields;
    // Follows the table, whose order is therefore the order of the stored keys; changing it
    // changes what is written.
    for (const auto& [key, member] : entryTexts(&entry))
        fields.append({key, entry.*member});
    fields.append(recordjson::timeField());
    return fields;
}

// Stricter than readEntry(): both texts are required, so a category lacking its description fails.
// T needs the members categoryName and categoryDescription.
template <typename T> Result<T> readCategory(const QJsonValue& json, const QString& recordName)
{
    if (!json.isObject())
        return recordjson::notARecord(recordName);
    RecordReader r(json.toObject(), recordName);
    T category;
    category.categoryName = r.requiredText(u"categoryName"_s);
    category.categoryDescription = r.requiredText(u"categoryDescription"_s);
    return r.finish(std::move(category));
}

// Adds the time field, which readCategory() does not read back.
template <typename T> JsonFields categoryFields(const T& category)
{
    return {
        {u"categoryName"_s, category.categoryName},
        {u"categoryDescription"_s, category.categoryDescription},
        recordjson::timeField(),
    };
}

} // namespace

Result<ExpenseModel> ExpenseModel::fromJson(const QJsonValue& json)
{
    // The record name is what sets the error messages of expenses apart from those of incomes.
    return readEntry<ExpenseModel>(json, kExpense);
}

JsonFields ExpenseModel::toFields() const
{
    return entryFields(*this);
}

QJsonObject ExpenseModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<IncomeModel> IncomeModel::fromJson(const QJsonValue& json)
{
    return readEntry<IncomeModel>(json, kIncome);
}

JsonFields IncomeModel::toFields() const
{
    return entryFields(*this);
}

QJsonObject IncomeModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<ExpenseCategoryModel> ExpenseCategoryModel::fromJson(const QJsonValue& json)
{
    return readCategory<ExpenseCategoryModel>(json, kExpenseCategory);
}

JsonFields ExpenseCategoryModel::toFields() const
{
    return categoryFields(*this);
}

QJsonObject ExpenseCategoryModel::toJson() const
{
    return recordjson::toObject(toFields());
}

Result<IncomeCategoryModel> IncomeCategoryModel::fromJson(const QJsonValue& json)
{
    return readCategory<IncomeCategoryModel>(json, kIncomeCategory);
}

JsonFields IncomeCategoryModel::toFields() const
{
    return categoryFields(*this);
}

QJsonObject IncomeCategoryModel::toJson() const
{
    return recordjson::toObject(toFields());
}

} // namespace tq
