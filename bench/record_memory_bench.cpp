// Measures the heap that the decoded records of a shop hold, collection by collection: each
// record decoded as a whole read decodes it (its member's JSON parsed, then its model's
// fromJson, its key kept) and all held in one list, the heap in use counted before and after.
//   tallyquill-bench-record-memory --shop FILE.json [--pool] [--threads N] [--only NAME]
// FILE.json is a shop of tallyquill-make-shop. `--pool` decodes each collection under a
// TextPool::Scope, as the live collections do; `--threads N` decodes in N slices side by side
// on the thread pool (1: on this thread).

#include "model/add_to_cart_model.h"
#include "model/customer_model.h"
#include "model/daily_transaction_model.h"
#include "model/expense_model.h"
#include "model/product_model.h"
#include "model/text_pool.h"
#include "model/transaction_model.h"
#include "repository/collection_read.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <QtConcurrent>

#include <malloc.h>

#include <any>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using tq::collectionread::MemberSpan;

// What malloc has handed out and not had back, in every arena.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

double megabytes(qint64 bytes)
{
    return static_cast<double>(bytes) / 1e6;
}

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

struct Measure {
    qsizetype records = 0;
    qsizetype failed = 0;
    qint64 json = 0;      // the members' bytes, keys included
    qint64 held = 0;      // heap held by the records
    qint64 pool = 0;      // of which the pool's own, while its scope lasts
    qint64 listBytes = 0; // the list's array of models
    double ms = 0;
};

template <typename R> struct Slice {
    qsizetype from = 0;
    qsizetype to = 0;
    QList<R> records;
    qsizetype failed = 0;
};

// Decodes the members of `text` named by `members` as the live collections do, keeping them
// in `kept` (which the caller lets go of).
template <typename R>
Measure decodeAll(const QByteArray& text, const QList<MemberSpan>& members, int threads,
                  bool pooled, std::any& kept)
{
    Measure m;
    for (const MemberSpan& span : members)
        m.json += span.valueEnd - span.keyBegin + 1;
    const qint64 before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    qint64 withPool = 0;
    {
        std::optional<tq::TextPool::Scope> scope;
        if (pooled)
            scope.emplace();
        const qsizetype count = members.size();
        const qsizetype parts = threads <= 1 ? 1 : std::clamp<qsizetype>(count / 2000, 1, threads);
        std::vector<Slice<R>> slices(static_cast<size_t>(parts));
        for (qsizetype i = 0; i < parts; ++i)
            slices[size_t(i)] = Slice<R>{count * i / parts, count * (i + 1) / parts, {}, 0};
        const auto run = [&](Slice<R>& slice) {
            slice.records.reserve(slice.to - slice.from);
            for (qsizetype i = slice.from; i < slice.to; ++i) {
                const MemberSpan& span = members.at(i);
                const QString key = tq::collectionread::memberKey(text, span);
                QJsonValue stored;
                tq::Result<R> record = tq::collectionread::decodeRecord<R>(text, span.valueBegin,
                                                                           span.valueEnd, &stored);
                if (!record) {
                    ++slice.failed;
                    continue;
                }
                if constexpr (requires { record.value().storeKey; })
                    record.value().storeKey = key;
                slice.records.append(std::move(record).value());
            }
        };
        if (parts == 1)
            run(slices[0]);
        else
            QtConcurrent::blockingMap(slices, run);
        auto list = std::make_shared<QList<R>>();
        qsizetype total = 0;
        for (const Slice<R>& slice : slices)
            total += slice.records.size();
        list->reserve(total);
        for (Slice<R>& slice : slices) {
            for (R& record : slice.records)
                list->append(std::move(record));
            slice.records = QList<R>();
            m.failed += slice.failed;
        }
        m.records = list->size();
        m.listBytes = qint64(list->capacity()) * qint64(sizeof(R));
        kept = std::move(list);
        withPool = heapInUse();
    }
    m.ms = double(timer.nsecsElapsed()) / 1e6;
    m.held = heapInUse() - before;
    m.pool = withPool - before - m.held;
    return m;
}

// The lines of every sale in `sales`, decoded on their own as the sales decode them.
Measure decodeLines(const QByteArray& text, const QList<MemberSpan>& sales, bool pooled,
                    std::any& kept)
{
    QList<QString> lineTexts;
    for (const MemberSpan& span : sales) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(
            text.constData() + span.valueBegin, span.valueEnd - span.valueBegin));
        for (const QJsonValue line : document.object().value(u"productList"_s).toArray())
            lineTexts.append(line.toString());
    }
    Measure m;
    for (const QString& line : lineTexts)
        m.json += line.toUtf8().size();
    const qint64 before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    {
        std::optional<tq::TextPool::Scope> scope;
        if (pooled)
            scope.emplace();
        auto list = std::make_shared<QList<tq::AddToCartModel>>();
        list->reserve(lineTexts.size());
        for (const QString& line : lineTexts) {
            tq::Result<tq::AddToCartModel> decoded = tq::AddToCartModel::fromJson(line);
            if (decoded)
                list->append(std::move(decoded).value());
            else
                ++m.failed;
        }
        m.records = list->size();
        m.listBytes = qint64(list->capacity()) * qint64(sizeof(tq::AddToCartModel));
        kept = std::move(list);
    }
    m.ms = double(timer.nsecsElapsed()) / 1e6;
    m.held = heapInUse() - before;
    return m;
}

void print(const char* name, const Measure& m)
{
    std::printf("%-22s %8lld %10.2f MB %10.2f MB %6.2f x %8.0f B/rec %8.2f MB %8.0f ms%s\n", name,
                static_cast<long long>(m.records), megabytes(m.json), megabytes(m.held),
                m.json > 0 ? double(m.held) / double(m.json) : 0.0,
                m.records > 0 ? double(m.held) / double(m.records) : 0.0, megabytes(m.listBytes),
                m.ms, m.failed > 0 ? qPrintable(u"  (%1 unreadable)"_s.arg(m.failed)) : "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString shop;
    bool pooled = false;
    int threads = 1;
    QString only;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--shop"_s && i + 1 < args.size())
            shop = args[++i];
        else if (args[i] == u"--pool"_s)
            pooled = true;
        else if (args[i] == u"--threads"_s && i + 1 < args.size())
            threads = args[++i].toInt();
        else if (args[i] == u"--only"_s && i + 1 < args.size())
            only = args[++i];
    }
    if (shop.isEmpty()) {
        std::fprintf(stderr, "usage: tallyquill-bench-record-memory --shop FILE.json [--pool] "
                             "[--threads N] [--only NAME]\n");
        return 2;
    }
    QFile file(shop);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(shop));
        return 1;
    }
    const QByteArray text = file.readAll();
    const std::optional<QList<MemberSpan>> top =
        tq::collectionread::objectMembers(text, 0, text.size());
    if (!top) {
        std::fprintf(stderr, "%s is not a shop\n", qPrintable(shop));
        return 1;
    }
    QHash<QString, QList<MemberSpan>> collections;
    for (const MemberSpan& span : *top) {
        const std::optional<QList<MemberSpan>> members =
            tq::collectionread::objectMembers(text, span.valueBegin, span.valueEnd);
        if (members)
            collections.insert(tq::collectionread::memberKey(text, span), *members);
    }

    using Decode = std::function<Measure(const QList<MemberSpan>&, std::any&)>;
    const auto decoder = [&]<typename R>(R*) -> Decode {
        return [&](const QList<MemberSpan>& members, std::any& kept) {
            return decodeAll<R>(text, members, threads, pooled, kept);
        };
    };
    const QList<QPair<QString, Decode>> kinds = {
        {u"Products"_s, decoder(static_cast<tq::ProductModel*>(nullptr))},
        {u"Customers"_s, decoder(static_cast<tq::CustomerModel*>(nullptr))},
        {u"Sales Transition"_s, decoder(static_cast<tq::SaleTransactionModel*>(nullptr))},
        {u"Purchase Transition"_s, decoder(static_cast<tq::PurchaseTransactionModel*>(nullptr))},
        {u"Due Transaction"_s, decoder(static_cast<tq::DueTransactionModel*>(nullptr))},
        {u"Daily Transaction"_s, decoder(static_cast<tq::DailyTransactionModel*>(nullptr))},
        {u"Expense"_s, decoder(static_cast<tq::ExpenseModel*>(nullptr))},
        {u"Income"_s, decoder(static_cast<tq::IncomeModel*>(nullptr))},
    };
    std::printf("%s, %s, %d thread(s); sizeof: sale %zu, line %zu, product %zu, customer %zu, "
                "journal entry %zu\n",
                qPrintable(shop), pooled ? "text pool" : "no pool", threads,
                sizeof(tq::SaleTransactionModel), sizeof(tq::AddToCartModel),
                sizeof(tq::ProductModel), sizeof(tq::CustomerModel),
                sizeof(tq::DailyTransactionModel));
    std::printf("%-22s %8s %13s %13s %8s %12s %11s %11s\n", "collection", "records", "JSON",
                "heap held", "ratio", "per record", "list array", "decoding");
    std::vector<std::any> kept;
    Measure total;
    Measure dashboard; // what the dashboard holds: all but the journal
    for (const auto& [name, decode] : kinds) {
        if (!only.isEmpty() && name != only)
            continue;
        const auto found = collections.constFind(name);
        if (found == collections.cend())
            continue;
        std::any held;
        const Measure m = decode(*found, held);
        print(qPrintable(name), m);
        if (name == u"Sales Transition"_s) {
            std::any lines;
            const Measure l = decodeLines(text, *found, pooled, lines);
            print("  its lines alone", l);
        }
        kept.push_back(std::move(held));
        total.records += m.records;
        total.json += m.json;
        total.held += m.held;
        total.listBytes += m.listBytes;
        total.ms += m.ms;
        if (name != u"Daily Transaction"_s) {
            dashboard.records += m.records;
            dashboard.json += m.json;
            dashboard.held += m.held;
            dashboard.listBytes += m.listBytes;
            dashboard.ms += m.ms;
        }
    }
    print("the dashboard's", dashboard);
    print("all of them, held", total);
    return 0;
}
