#include "ui/shell/followed_rows.h"

#include "ui/ui_test_support.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

struct Record {
    QString storeKey;
    int value = 0;
};

struct Row {
    QString key;
    int value = 0;
};

// Odd values are left out of the table.
std::optional<Row> rowOf(const Record& record)
{
    if (record.value % 2 != 0)
        return std::nullopt;
    return Row{record.storeKey, record.value};
}

// Keys in the store's order: integers first, then texts.
QList<Record> recordsOf(const QList<QPair<QString, int>>& pairs)
{
    QList<Record> records;
    for (const auto& [key, value] : pairs)
        records.append({key, value});
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return livetree::keyBefore(a.storeKey, b.storeKey);
    });
    return records;
}

QStringList keysOf(const QList<Row>& rows)
{
    QStringList keys;
    for (const Row& row : rows)
        keys.append(row.key + u"="_s + QString::number(row.value));
    return keys;
}

// In the order shown.
QStringList keysOf(const FollowedRows<Row>& rows)
{
    QList<Row> shown;
    for (int at = 0; at < rows.size(); ++at)
        shown.append(rows.at(at));
    return keysOf(shown);
}

} // namespace

class FollowedRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsAsIfMadeAgain_data();
    void followsAsIfMadeAgain();
    void rowsMadeInPartsAreThoseMadeOneByOne();
    void aLongListIsFreedOnThePool();
};

void FollowedRowsTest::followsAsIfMadeAgain_data()
{
    QTest::addColumn<bool>("newestFirst");
    QTest::newRow("newest first") << true;
    QTest::newRow("store order") << false;
}

// Whatever the changes, the rows followed are those a fresh reset makes, and a mirror kept only
// from what `told` says (as a table's model is) holds the same rows with the same totals.
void FollowedRowsTest::followsAsIfMadeAgain()
{
    QFETCH(bool, newestFirst);
    const RowOrder order = newestFirst ? RowOrder::NewestFirst : RowOrder::StoreOrder;
    std::mt19937 random(7);
    QList<QPair<QString, int>> stored = {{u"2"_s, 2}, {u"10"_s, 4}, {u"-Na"_s, 6}, {u"-Nb"_s, 1}};
    QList<Record> records = recordsOf(stored);
    FollowedRows<Row> rows(order);
    rows.reset(records, rowOf);
    QList<Row> mirror;
    for (int at = 0; at < rows.size(); ++at)
        mirror.append(rows.at(at));
    long total = 0;
    for (const Row& row : mirror)
        total += row.value;

    const typename FollowedRows<Row>::Told told{
        [&](int at) {
            mirror.insert(at, rows.at(at));
            total += rows.at(at).value;
        },
        [&](int at, const Row& old) {
            QCOMPARE(mirror.at(at).key, old.key);
            total -= old.value;
            mirror.removeAt(at);
        },
        [&](int at, const Row& old) {
            QCOMPARE(mirror.at(at).key, old.key);
            total += rows.at(at).value - old.value;
            mirror[at] = rows.at(at);
        },
    };
    const QStringList keyPool = {u"1"_s,   u"2"_s,   u"3"_s,   u"10"_s,  u"11"_s,
                                 u"-Na"_s, u"-Nb"_s, u"-Nc"_s, u"-N0"_s, u"zz"_s};
    for (int step = 0; step < 300; ++step) {
        // A change of one to three records: added, removed, changed, left out or taken in.
        QStringList changed;
        const int count = 1 + int(random() % 3);
        for (int i = 0; i < count; ++i) {
            const QString key = keyPool.at(int(random() % keyPool.size()));
            stored.removeIf([&](const QPair<QString, int>& pair) { return pair.first == key; });
            if (random() % 4 != 0)
                stored.append({key, int(random() % 20)});
            changed.append(key);
        }
        records = recordsOf(stored);
        rows.follow(records, changed, rowOf, told);

        FollowedRows<Row> fresh(order);
        fresh.reset(records, rowOf);
        QList<Row> expectedRows;
        for (const Record& record : std::as_const(records)) {
            if (std::optional<Row> row = rowOf(record))
                expectedRows.append(*row);
        }
        if (newestFirst)
            std::reverse(expectedRows.begin(), expectedRows.end());
        QCOMPARE(keysOf(fresh), keysOf(expectedRows));
        QCOMPARE(keysOf(rows), keysOf(fresh));
        QCOMPARE(keysOf(mirror), keysOf(fresh));
        long expected = 0;
        for (const Row& row : fresh.rows())
            expected += row.value;
        QCOMPARE(total, expected);
        for (int at = 0; at < fresh.size(); ++at)
            QCOMPARE(rows.indexOf(fresh.at(at).key), at);
    }
    QCOMPARE(rows.indexOf(u"absent"_s), -1);
}

// A list long enough to be made in parts: the same rows in the same order, the odd values left
// out in every part; a change is then followed in any part as in rows made one by one.
void FollowedRowsTest::rowsMadeInPartsAreThoseMadeOneByOne()
{
    const test::PoolThreads threads(4);
    QList<QPair<QString, int>> pairs;
    for (int i = 0; i < 40000; ++i)
        pairs.append({u"-K%1"_s.arg(i, 6, 10, QChar(u'0')), i % 7});
    QList<Record> records = recordsOf(pairs);
    FollowedRows<Row> oneByOne;
    oneByOne.reset(records, rowOf);
    FollowedRows<Row> inParts;
    inParts.resetInParts(records, rowOf);
    QCOMPARE(keysOf(inParts), keysOf(oneByOne));

    records[30000].value = 2;
    records.removeAt(10000);
    const QStringList keys = {records.at(30000 - 1).storeKey, records.at(30000).storeKey,
                              u"-K010000"_s};
    inParts.follow(records, keys, rowOf, {});
    oneByOne.reset(records, rowOf);
    QCOMPARE(keysOf(inParts), keysOf(oneByOne));
}

// The rows of a long list made again, or gone with their table, are freed on the pool; a short
// list's where it stands.
void FollowedRowsTest::aLongListIsFreedOnThePool()
{
    struct Freed {
        QString key;
        std::shared_ptr<int> probe;
    };
    std::atomic<const QThread*> on{nullptr};
    const auto rowsOf = [&on](int count) {
        std::shared_ptr<int> probe(new int(0), [&on](int* freed) {
            on = QThread::currentThread();
            delete freed;
        });
        QList<Record> records;
        for (int i = 0; i < count; ++i)
            records.append({u"-K%1"_s.arg(i, 6, 10, QChar(u'0')), 0});
        auto rows = std::make_unique<FollowedRows<Freed>>();
        rows->reset(records, [&probe](const Record& record) {
            return std::optional<Freed>(Freed{record.storeKey, probe});
        });
        return rows;
    };
    for (const int count : {5000, 10}) {
        for (const bool gone : {false, true}) {
            on = nullptr;
            std::unique_ptr<FollowedRows<Freed>> rows = rowsOf(count);
            if (gone)
                rows.reset();
            else
                rows->reset(QList<Record>(), [](const Record&) { return std::optional<Freed>(); });
            QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
            QVERIFY(on.load() != nullptr);
            QCOMPARE(on.load() == QThread::currentThread(), count < 4096);
        }
    }
}

QTEST_MAIN(FollowedRowsTest)
#include "followed_rows_test.moc"
