/*
 * Reads and writes entries of the cash journal and tells how each one moves the shop's balance.
 * fromJson() reads the plain fields, then up to five nested records through nested(), and lets
 * equal texts share memory before finish() returns the entry or the failure. toFields() writes the
 * same keys in their stored order, with a null value for a record the entry lacks.
 */
#include "model/daily_transaction_model.h"

#include "model/text_pool.h"

using namespace Qt::StringLiterals;

namespace tq {

using recordjson::RecordReader;

namespace {

const QString kEntry = u"Écriture du journal"_s;

// A nested record may be missing; one that is there must read by its own rules, and its failure
// fails the entry.
template <typename T> std::optional<T> nested(RecordReader& r, const QString& key)
{
    const QJsonValue value = r.any(key);
    if (value.isUndefined())
        return std::nullopt;
    Result<T> record = T::fromJson(value);
    if (!record) {
        // The failure is noted in the reader and reading goes on; finish() reports it at the end.
        // The message holds the key and the nested record's own reason.
        r.fail(u"la valeur « %1 » est illisible (%2)"_s.arg(key, record.error().message));
        return std::nullopt;
    }
    return std::move(record).value();
}

// The entry's date and id are most often its record's date and invoice number: one text for
// both.
void shareWithRecord(DailyTransactionModel& entry)
{
    // Assigning an equal text looks idle but matters: QString shares its buffer on copy, so the
    // entry drops its own and uses the record's.
    const auto share = [](QString& text, const QString& same) {
        if (text == same)
            text = same;
    };
    // The first record present decides, in the order sale, purchase, due. Entries with just an
    // income or expense keep their texts as read.
    if (const auto& sale = entry.saleTransactionModel) {
        share(entry.date, sale->purchaseDate);
        share(entry.id, sale->invoiceNumber);
    } else if (const auto& purchase = entry.purchaseTransactionModel) {
        share(entry.date, purchase->purchaseDate);
        share(entry.id, purchase->invoiceNumber);
    } else if (const auto& due = entry.dueTransactionModel) {
        share(entry.date, due->purchaseDate);
        share(entry.id, due->invoiceNumber);
    }
}

template <typename T> QJsonValue nestedValue(const std::optional<T>& record)
{
    return record ? QJsonValue(record->toJson()) : QJsonValue();
}

} // namespace

bool DailyTransactionModel::addsCash() const
{
    // The comparison is exact, so an unknown or empty type counts as cash going out.
    return type == u"Vente"_s || type == u"Encaissement"_s || type == u"Revenu"_s;
}

Money DailyTransactionModel::movement() const
{
    // A "Vente" with 500 paid in gives 500, a "Dépense" with 200 paid out gives -200. The amount
    // on the other side is ignored.
    return addsCash() ? paymentIn : -paymentOut;
}

Result<DailyTransactionModel> DailyTransactionModel::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return recordjson::notARecord(kEntry);
    RecordReader r(json.toObject(), kEntry);
    DailyTransactionModel entry;
    entry.name = TextPool::share(r.textForm(u"name"_s));
    // Date and id are not pooled like name and type: they seldom recur between entries, and
    // shareWithRecord() joins them to the nested record's texts.
    entry.date = r.textForm(u"date"_s);
    entry.type = TextPool::share(r.textForm(u"type"_s));
    entry.id = r.textForm(u"id"_s);
    entry.total = r.amount(u"total"_s);
    entry.paymentIn = r.amount(u"paymentIn"_s);
    entry.paymentOut = r.amount(u"paymentOut"_s);
    entry.remainingBalance = r.amount(u"remainingBalance"_s);
    entry.saleTransactionModel = nested<SaleTransactionModel>(r, u"saleTransactionModel"_s);
    entry.purchaseTransactionModel =
        nested<PurchaseTransactionModel>(r, u"purchaseTransactionModel"_s);
    entry.dueTransactionModel = nested<DueTransactionModel>(r, u"dueTransactionModel"_s);
    entry.incomeModel = nested<IncomeModel>(r, u"incomeModel"_s);
    entry.expenseModel = nested<ExpenseModel>(r, u"expenseModel"_s);
    // Has to follow the nested reads, whose texts it compares, and precede the move into the
    // result.
    shareWithRecord(entry);
    return r.finish(std::move(entry));
}

JsonFields DailyTransactionModel::toFields() const
{
    return {
        {u"name"_s, name},
        {u"date"_s, date},
        {u"type"_s, type},
        {u"total"_s, total.toJson()},
        {u"paymentIn"_s, paymentIn.toJson()},
        {u"paymentOut"_s, paymentOut.toJson()},
        {u"remainingBalance"_s, remainingBalance.toJson()},
        {u"id"_s, id},
        {u"saleTransactionModel"_s, nestedValue(saleTransactionModel)},
        {u"purchaseTransactionModel"_s, nestedValue(purchaseTransactionModel)},
        {u"dueTransactionModel"_s, nestedValue(dueTransactionModel)},
        {u"incomeModel"_s, nestedValue(incomeModel)},
        {u"expenseModel"_s, nestedValue(expenseModel)},
        recordjson::timeField(),
    };
}

QJsonObject DailyTransactionModel::toJson() const
{
    return recordjson::toObject(toFields());
}

} // namespace tq
