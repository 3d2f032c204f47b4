/*
 * Checks that the running figures of DashboardTally stay equal to a calculation over the whole
 * list of sales. A fake live source holds the list; a test edits it and tells the changed keys, a
 * provider carries them on, and the tally over that provider applies them or counts the list
 * again. Results are compared with calculateTotalSale, getTopSellingReport and getTopCustomer run
 * over the source's final list. The tally works only while it is watched and a count may end
 * later, so a test waits for counted() before it reads figures.
 */
#include "ui/report/dashboard_tally.h"

#include "repository/live_collection.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QScopeGuard>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

using Sales = RecordList<SaleTransactionModel>;

// The sales as a live collection gives them: in the store's order of keys, telling the keys
// that changed.
class FakeSales final : public LiveSource<Sales> {
public:
    // Null until the first setAll(). A shop without sales gives an empty list instead, which is
    // already a value, so "nothing read yet" and "no sales" stay apart.
    const Sales* value() const override { return m_hasValue ? &m_list : nullptr; }

    // Replaces everything. The empty list of keys in updated() stands for the whole list, where
    // tell() names single keys.
    void setAll(QList<SaleTransactionModel> sales)
    {
        // put() inserts at the place indexOfKey gives, so the list must start out in the store's
        // order whatever order a test writes it in.
        std::stable_sort(sales.begin(), sales.end(),
                         [](const SaleTransactionModel& a, const SaleTransactionModel& b) {
                             return livetree::keyBefore(a.storeKey, b.storeKey);
                         });
        m_list.records = std::move(sales);
        // The list and this flag are set before the status and the signal, so a reader called by
        // either already finds the new sales through value().
        m_hasValue = true;
        setSettled(true);
        // As a stream's whole value: ready, then told.
        setStatus(Status::Ready);
        Q_EMIT updated({});
    }
    // The sale under `key` is now `sale`; none: removed. Untold until tell().
    void put(const QString& key, const std::optional<SaleTransactionModel>& sale)
    {
        QList<SaleTransactionModel>& records = m_list.records;
        bool found = false;
        // For a key that is not there, the index is the place where it belongs: -B between -A and
        // -C gives 1. The insert below relies on it to keep the list in order without sorting.
        const qsizetype at = livetree::indexOfKey(records, key, &found);
        if (sale) {
            SaleTransactionModel stored = *sale;
            // The key given wins over the one inside the sale, which is why tests may pass
            // sale(QString(), ...) here.
            stored.storeKey = key;
            if (found)
                records[at] = stored;
            else
                records.insert(at, stored);
        } else if (found) {
            records.removeAt(at);
        }
        // Noted even when there was nothing to remove, so the tally also hears of keys it never
        // had.
        m_untold.append(key);
    }
    // The exchange empties the notes before the signal goes out, so each note is told once. Called
    // with nothing put, it would send the empty list, which readers take as the whole list given
    // again.
    void tell() { Q_EMIT updated(std::exchange(m_untold, QStringList())); }
    // Only the status changes: the list stays, and neither this nor recover() emits updated()
    // itself.
    void fail(const QString& message) { setStatus(Status::Failed, Error{u"TEST"_s, message, 0}); }
    void recover() { setStatus(Status::Ready); }

    const QList<SaleTransactionModel>& records() const { return m_list.records; }

private:
    Sales m_list;
    bool m_hasValue = false;
    QStringList m_untold;
};

// Without lines, productList stays unset; it does not become an empty list. A reader of these
// sales has to check it before use, unless its test gives every sale lines.
SaleTransactionModel sale(const QString& key, qint64 total, const QString& phone,
                          const QString& date, QList<QPair<QJsonValue, qint64>> lines = {})
{
    SaleTransactionModel s;
    s.storeKey = key;
    s.customerName = u"Client "_s + key;
    s.customerPhone = phone;
    s.purchaseDate = date;
    s.totalAmount = Money::fromWhole(total);
    if (!lines.isEmpty()) {
        QList<AddToCartModel> cart;
        for (const auto& [code, quantity] : lines) {
            AddToCartModel line;
            line.product_id = code;
            line.quantity = quantity;
            cart.append(line);
        }
        s.productList = cart;
    }
    return s;
}

const QString kDecember = u"2026-12-03 10:00:00.000"_s;
const QString kNovember = u"2026-11-28 18:00:00.000"_s;
// The middle of December, so sales of kDecember belong to the current month and those of kNovember
// to the month before.
const QDate kToday(2026, 12, 16);

ProductModel product(const QString& code, const QString& name)
{
    ProductModel p;
    p.productName = name;
    p.productCode = code;
    p.productSalePrice = u"100"_s;
    p.productPicture = u"https://example.com/"_s + code;
    return p;
}

CustomerModel buyer(const QString& name, const QString& phone)
{
    CustomerModel c;
    c.customerName = name;
    c.phoneNumber = phone;
    return c;
}

// R1 stands here twice, one code is all digits and one product has no code. The order matters too:
// products sold in equal quantities are expected in the order of this list.
const QList<ProductModel> kProducts = {
    product(u"R1"_s, u"Riz"_s),   product(u"H2"_s, u"Huile"_s),
    product(u"S3"_s, u"Sucre"_s), product(u"R1"_s, u"Riz en double"_s),
    product(u"101"_s, u"Lait"_s), product(QString(), u"Sans code"_s),
    product(u"T4"_s, u"Thé"_s),   product(u"C5"_s, u"Café"_s),
    product(u"P6"_s, u"Pain"_s)};
// Phone 111 belongs to two buyers and the first names the row: theMonthTurnsAtMidnight expects
// "111 Awa", once. The last buyer has no phone, as some of the sales.
const QList<CustomerModel> kBuyers = {buyer(u"Awa"_s, u"111"_s), buyer(u"Bakary"_s, u"222"_s),
                                      buyer(u"Awa bis"_s, u"111"_s), buyer(u"Cheick"_s, u"333"_s),
                                      buyer(u"Sans téléphone"_s, QString())};

// One change of the sales: a sale put under its key, a key removed, or the whole list given
// again; then told to the readers.
struct Step {
    enum Kind { Put, Remove, Whole };
    Kind kind = Put;
    SaleTransactionModel sale;       // Put: under its key
    QString key;                     // Remove
    QList<SaleTransactionModel> all; // Whole
};

Step put(const SaleTransactionModel& s)
{
    return {Step::Put, s, {}, {}};
}
Step removed(const QString& key)
{
    return {Step::Remove, {}, key, {}};
}
Step whole(QList<SaleTransactionModel> all)
{
    return {Step::Whole, {}, {}, std::move(all)};
}

// Rows become text so that QCOMPARE can compare two reports in one go and print the first row that
// differs. The position counts as well: the same rows in another order fail.
QStringList shown(const QList<TopSellReport>& rows)
{
    QStringList out;
    for (const TopSellReport& row : rows)
        out.append(row.code + u' ' + row.name + u' ' + QString::number(row.quantitySold) + u' ' +
                   row.price + u' ' + row.picture);
    return out;
}

QStringList shown(const QList<TopCustomer>& rows)
{
    QStringList out;
    for (const TopCustomer& row : rows)
        out.append(row.phone + u' ' + row.name + u' ' + row.amount + row.picture);
    return out;
}

// The sales provider over `source` and the tally over it, watched.
struct Tallied {
    explicit Tallied(std::shared_ptr<FakeSales> fake)
        : source(std::move(fake))
        , sales(LiveAttach<Sales>{[this] {
            return std::static_pointer_cast<LiveSource<Sales>>(source);
        }})
        , tally(sales)
    {
        // Set before the watch starts, so no count runs on the real date. The clock reads `today`
        // at each call, which lets a test move the date later; it holds `this`, so a Tallied must
        // stay where it was made.
        tally.setClock([this] { return today; });
        watch = tally.watch();
    }

    std::shared_ptr<FakeSales> source;
    Provider<Sales> sales;
    DashboardTally tally;
    QDate today = kToday;
    // Declared last and so destroyed first: the watch ends while the tally, the provider and the
    // source still exist.
    ProviderWatch watch;
};

// The state alone is not enough, as a count may still be running while the state is Data. Waiting
// for both keeps a test from reading figures that are about to change.
bool counted(const DashboardTally& tally)
{
    return tally.state() == ProviderBase::State::Data && !tally.isCounting();
}

} // namespace

// Lets QTest carry lists of these types in its data columns and fetch them again with QFETCH.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(tq::SaleTransactionModel)

class DashboardTallyTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameAsOverTheWholeList_data();
    void sameAsOverTheWholeList();
    void aChangedSaleCountsOnlyItself();
    void aDayOfChangesOneByOne();
    void manyKeysAtOnceCountAgain();
    void aRefreshShowsTheFiguresAgain();
    void mostSalesOfACountInPartsRemoved();
    void theMonthTurnsAtMidnight();
    void itFollowsTheSalesState();
    void aProviderNotLiveCountsEachLoad();
};

// Each row gives a first list and the steps that follow. No row states the expected figures, since
// the test works them out from the list the steps leave behind; a new case needs only its sales
// and steps.
void DashboardTallyTest::sameAsOverTheWholeList_data()
{
    QTest::addColumn<QList<SaleTransactionModel>>("first");
    QTest::addColumn<QList<Step>>("steps");

    const auto d = [](const QString& key, qint64 total, const QString& phone,
                      QList<QPair<QJsonValue, qint64>> lines = {}) {
        return sale(key, total, phone, kDecember, std::move(lines));
    };
    // The base of most rows: the totals add up to 390, with R1 sold 3 times, H2 5 and S3 once;
    // phone 111 bought for 140 and 222 for 250.
    const QList<SaleTransactionModel> three = {
        d(u"-A"_s, 100, u"111"_s, {{u"R1"_s, 2}, {u"H2"_s, 1}}),
        d(u"-B"_s, 250, u"222"_s, {{u"H2"_s, 4}}),
        d(u"-C"_s, 40, u"111"_s, {{u"S3"_s, 1}, {u"R1"_s, 1}}),
    };

    QTest::newRow("sales added one by one to none")
        << QList<SaleTransactionModel>{}
        << QList<Step>{put(three[0]), put(three[1]), put(three[2])};
    // The new sale shares only its key and the code H2 with the old one. Afterwards the sum is
    // 230, H2 falls from 5 to 2, T4 enters with 7, and 222 has no sale left while 333 gains one of
    // 90.
    QTest::newRow("a sale changed: its old lines and buyer leave")
        << three << QList<Step>{put(d(u"-B"_s, 90, u"333"_s, {{u"T4"_s, 7}, {u"H2"_s, 1}}))};
    QTest::newRow("a sale removed") << three << QList<Step>{removed(u"-A"_s)};
    QTest::newRow("every sale removed")
        << three << QList<Step>{removed(u"-A"_s), removed(u"-B"_s), removed(u"-C"_s)};
    QTest::newRow("a key removed that was never there") << three << QList<Step>{removed(u"-Z"_s)};
    // All four codes end at 3, and the sales name them as P6, C5, T4, R1, exactly the reverse of
    // the catalogue. Ranking them in the order first sold would therefore fail.
    QTest::newRow("equal quantities keep the catalogue's order")
        << QList<SaleTransactionModel>{d(u"-A"_s, 10, u"111"_s, {{u"P6"_s, 3}}),
                                       d(u"-B"_s, 10, u"222"_s, {{u"C5"_s, 3}})}
        << QList<Step>{put(d(u"-C"_s, 10, u"333"_s, {{u"T4"_s, 3}, {u"R1"_s, 3}}))};
    // C5 climbs from 1 to 10 with the first step, then drops back to 1 as the same key is put with
    // P6 instead. A sixth product enters the leaders and has to leave them again.
    QTest::newRow("more than five products sold, then one falls back")
        << QList<SaleTransactionModel>{d(u"-A"_s, 10, u"111"_s,
                                         {{u"R1"_s, 6},
                                          {u"H2"_s, 5},
                                          {u"S3"_s, 4},
                                          {u"101"_s, 3},
                                          {u"T4"_s, 2},
                                          {u"C5"_s, 1}})}
        << QList<Step>{put(d(u"-B"_s, 10, u"111"_s, {{u"C5"_s, 9}})),
                       put(d(u"-B"_s, 10, u"111"_s, {{u"P6"_s, 1}}))};
    // Code 101 comes once as a number and once as text. The other lines have a quantity of 0, a
    // negative one or a null code, and the last sale has no lines at all.
    QTest::newRow("a code stored as a number, lines of no quantity or none")
        << QList<SaleTransactionModel>{d(u"-A"_s, 10, u"111"_s,
                                         {{QJsonValue(101), 2}, {u"S3"_s, 0}, {u"H2"_s, -4}})}
        << QList<Step>{put(d(u"-B"_s, 10, u"222"_s, {{QJsonValue(), 5}, {u"101"_s, 1}})),
                       put(d(u"-C"_s, 5, u"222"_s))};
    // Only the date of -B changes: the sum of all sales stays 390 and H2 stays at 5, but 222 loses
    // its one sale of the month.
    QTest::newRow("a sale moved to last month leaves the buyers of the month")
        << three << QList<Step>{put(sale(u"-B"_s, 250, u"222"_s, kNovember, {{u"H2"_s, 4}}))};
    QTest::newRow("a date that does not read counts in the total only")
        << three
        << QList<Step>{put(sale(u"-D"_s, 999, u"333"_s, u"2026-12-32 10:00"_s)),
                       put(sale(u"-E"_s, 999, u"333"_s, u"le 3 décembre"_s))};
    // 333 has one sale of 0, and 111 goes from 140 to 100. A sum of nothing is not the same as
    // having no sale, which is the case of the next row.
    QTest::newRow("a buyer whose sales of the month come to nothing stays")
        << three << QList<Step>{put(d(u"-D"_s, 0, u"333"_s)), put(d(u"-E"_s, -40, u"111"_s))};
    QTest::newRow("a buyer's last sale of the month removed")
        << three << QList<Step>{removed(u"-B"_s)};
    QTest::newRow("a sale without a phone")
        << three << QList<Step>{put(d(u"-D"_s, 70, QString(), {{u"R1"_s, 1}}))};
    // The keys are given out of order here and setAll() sorts them. The steps then insert between
    // existing keys, remove one and change one, so a place remembered from before a step may be
    // stale after it.
    QTest::newRow("keys in the store's order: numbers first")
        << QList<SaleTransactionModel>{d(u"10"_s, 10, u"111"_s, {{u"R1"_s, 1}}),
                                       d(u"2"_s, 20, u"222"_s, {{u"H2"_s, 1}}),
                                       d(u"-A"_s, 30, u"333"_s, {{u"S3"_s, 1}})}
        << QList<Step>{put(d(u"9"_s, 5, u"111"_s, {{u"S3"_s, 5}})), removed(u"10"_s),
                       put(d(u"2"_s, 25, u"111"_s, {{u"H2"_s, 2}})), put(d(u"A"_s, 1, u"222"_s))};
    QTest::newRow("the whole list given again")
        << three
        << QList<Step>{put(d(u"-D"_s, 70, u"333"_s, {{u"T4"_s, 9}})),
                       whole({d(u"-X"_s, 5, u"222"_s, {{u"C5"_s, 1}}),
                              d(u"-Y"_s, 6, u"111"_s, {{u"R1"_s, 1}})})};
    // In the pass without waiting, these three changes can arrive before the count of the new list
    // has ended. They must be neither lost nor applied twice, and nothing of -A, -B and -C may
    // remain.
    QTest::newRow("changes right after the whole list, while it is counted")
        << three
        << QList<Step>{whole({d(u"-X"_s, 5, u"222"_s, {{u"C5"_s, 1}}),
                              d(u"-Y"_s, 6, u"111"_s, {{u"R1"_s, 1}})}),
                       put(d(u"-X"_s, 50, u"333"_s, {{u"P6"_s, 2}})), removed(u"-Y"_s),
                       put(d(u"-Z"_s, 7, u"111"_s, {{u"R1"_s, 4}}))};
    // Enough sales to be counted in parts side by side, then put together.
    QList<SaleTransactionModel> many;
    const QList<QJsonValue> codes = {u"R1"_s, u"H2"_s, u"S3"_s, QJsonValue(101),
                                     u"T4"_s, u"C5"_s, u"P6"_s};
    const QStringList phones = {u"111"_s, u"222"_s, u"333"_s, QString()};
    // Six digits with leading zeros make the order of keys the order of i. The remainders mix the
    // cases: every third sale is of November, every fourth has no phone, every fifth has a first
    // line of quantity 0, and the two codes of a sale always differ.
    for (int i = 0; i < 50000; ++i)
        many.append(sale(u"-K%1"_s.arg(i, 6, 10, QChar(u'0')), i % 97, phones.at(i % 4),
                         i % 3 == 0 ? kNovember : kDecember,
                         {{codes.at(i % 7), i % 5}, {codes.at((i + 3) % 7), 1}}));
    // The steps touch sales near both ends of the list. -K049999 is removed and put back with
    // other contents, so its old share must be gone when the new one is added.
    QTest::newRow("many sales counted in parts, then changed in a later part")
        << many
        << QList<Step>{put(d(u"-K040001"_s, 5000, u"333"_s, {{u"P6"_s, 300}})),
                       removed(u"-K049999"_s), put(d(u"-K049999"_s, 1, u"111"_s)),
                       put(d(u"-K000002"_s, 7, u"222"_s, {{u"C5"_s, 200}}))};
    // Without a wait between them, the second list can arrive while the first is being counted.
    // Only -Y may be left, with a sum of 6.
    QTest::newRow("the whole list given twice at once")
        << three
        << QList<Step>{whole({d(u"-X"_s, 5, u"222"_s, {{u"C5"_s, 1}})}),
                       whole({d(u"-Y"_s, 6, u"111"_s, {{u"R1"_s, 1}})})};
}

// After any series of changes, the tally gives what the figures over the final list give:
// each change told as it comes, and (where the tally is still counting) before it is done.
void DashboardTallyTest::sameAsOverTheWholeList()
{
    QFETCH(QList<SaleTransactionModel>, first);
    QFETCH(QList<Step>, steps);
    // The first pass lets the tally finish after each step, so changes meet settled figures. The
    // second sends the steps straight after one another. Each pass starts with a source and a
    // tally of its own.
    for (const bool waitEachStep : {true, false}) {
        auto source = std::make_shared<FakeSales>();
        source->setAll(first);
        Tallied tallied(source);
        DashboardTally& tally = tallied.tally;
        QTRY_VERIFY(counted(tally));
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::Put:
                source->put(step.sale.storeKey, step.sale);
                source->tell();
                break;
            case Step::Remove:
                source->put(step.key, std::nullopt);
                source->tell();
                break;
            case Step::Whole:
                source->setAll(step.all);
                break;
            }
            if (waitEachStep)
                QTRY_VERIFY(counted(tally));
        }
        QTRY_VERIFY(counted(tally));
        // The source's list is the reference, so the expected values come from what the steps
        // really left and not from a second copy kept by the test.
        const QList<SaleTransactionModel>& final = source->records();
        const SaleTally& figures = *tally.figures();
        QCOMPARE(figures.total(), calculateTotalSale(final));
        QCOMPARE(shown(figures.topProducts(kProducts)),
                 shown(getTopSellingReport(final, kProducts)));
        QCOMPARE(shown(figures.topCustomers(kBuyers, kToday)),
                 shown(getTopCustomer(final, kBuyers, kToday)));
        QCOMPARE(figures.sales(), final.size());
    }
}

// Once counted, a change of a few sales is applied to their shares only: no count over the
// whole list again.
void DashboardTallyTest::aChangedSaleCountsOnlyItself()
{
    auto source = std::make_shared<FakeSales>();
    QList<SaleTransactionModel> many;
    for (int i = 0; i < 5000; ++i)
        many.append(
            sale(u"-K%1"_s.arg(i, 5, 10, QChar(u'0')), 10, u"111"_s, kDecember, {{u"R1"_s, 1}}));
    source->setAll(many);
    Tallied tallied(source);
    DashboardTally& tally = tallied.tally;
    QTRY_VERIFY(counted(tally));
    QCOMPARE(tally.wholeCounts(), 1);
    // Made only after the first count, so it records just the signals caused by the changes below.
    QSignalSpy told(&tally, &ProviderBase::changed);

    // A new sale and a removal, told together: two keys but a single signal from the tally.
    source->put(u"-K99999"_s, sale(QString(), 5, u"222"_s, kDecember, {{u"H2"_s, 3}}));
    source->put(u"-K00010"_s, std::nullopt);
    source->tell();
    QVERIFY(counted(tally)); // at once, on this thread
    QCOMPARE(told.size(), 1);
    QCOMPARE(tally.wholeCounts(), 1);
    // 5000 sales of 10 make 50000; less the 10 of -K00010 and with the 5 of -K99999 that is 49995.
    QCOMPARE(tally.figures()->total().toString(), u"49995.0"_s);
    QCOMPARE(tally.figures()->sold(u"R1"_s), 4999);
    QCOMPARE(tally.figures()->sold(u"H2"_s), 3);

    // Settling without a change tells nothing.
    Q_EMIT tallied.sales.changed();
    QCOMPARE(told.size(), 1);
    QCOMPARE(tally.wholeCounts(), 1);
}

// Thousands of sales changed and removed one at a time (their old lines packed away on the
// way): still the figures over the final list, with no count over the whole list.
void DashboardTallyTest::aDayOfChangesOneByOne()
{
    const auto keyOf = [](int i) {
        return u"-K%1"_s.arg(i, 5, 10, QChar(u'0'));
    };
    // The index wraps round the nine products, so R1 comes up at two places and one in nine lines
    // has a blank code.
    const auto code = [](int i) {
        return kProducts.at(i % kProducts.size()).productCode;
    };
    auto source = std::make_shared<FakeSales>();
    QList<SaleTransactionModel> many;
    for (int i = 0; i < 3000; ++i)
        many.append(sale(keyOf(i), i % 7, u"111"_s, kDecember, {{code(i), 1}, {code(i + 1), 2}}));
    source->setAll(many);
    Tallied tallied(source);
    DashboardTally& tally = tallied.tally;
    QTRY_VERIFY(counted(tally));
    for (int i = 0; i < 12000; ++i) {
        // 7919 and 3500 share no factor, so every 3500 steps visit each key once. Keys from 3000
        // on are not in the first list, so a put there adds a sale where others change one.
        const int at = (i * 7919) % 3500;
        // As 3500 is a multiple of 5, these steps always meet keys ending in 1 or 6, which no
        // other step puts back. After the first round further removals find nothing, and 2800
        // sales remain.
        if (i % 5 == 4)
            source->put(keyOf(at), std::nullopt);
        else
            source->put(keyOf(at), sale(QString(), i % 11, i % 2 ? u"222"_s : u"333"_s, kDecember,
                                        {{code(i), i % 3 + 1}, {code(i * 3), 1}, {code(i), 1}}));
        // Told after every single change, so each one is applied alone and wholeCounts() can stay
        // at 1.
        source->tell();
    }
    // Checked without waiting: changes told one at a time must be in the figures as soon as tell()
    // returns.
    QVERIFY(counted(tally));
    QCOMPARE(tally.wholeCounts(), 1);
    const QList<SaleTransactionModel>& final = source->records();
    QCOMPARE(tally.figures()->total(), calculateTotalSale(final));
    QCOMPARE(shown(tally.figures()->topProducts(kProducts)),
             shown(getTopSellingReport(final, kProducts)));
    QCOMPARE(shown(tally.figures()->topCustomers(kBuyers, kToday)),
             shown(getTopCustomer(final, kBuyers, kToday)));
    for (const ProductModel& product : kProducts) {
        qint64 sold = 0;
        for (const SaleTransactionModel& s : final) {
            // Read without a check, as every sale of this test is made with lines. The same code
            // can stand on several lines of one sale, and all of them add up.
            for (const AddToCartModel& line : *s.productList) {
                if (lineCodeOf(line.product_id) == product.productCode)
                    sold += line.quantity;
            }
        }
        QCOMPARE(tally.figures()->sold(product.productCode), sold);
    }
}

// More keys in one signal than the tally applies singly make it count the whole list again.
void DashboardTallyTest::manyKeysAtOnceCountAgain()
{
    auto source = std::make_shared<FakeSales>();
    source->setAll({});
    Tallied tallied(source);
    DashboardTally& tally = tallied.tally;
    QTRY_VERIFY(counted(tally));
    // The loop includes its upper bound, so kOneByOne + 1 keys are told at once, the smallest
    // number above the limit.
    for (int i = 0; i <= DashboardTally::kOneByOne; ++i)
        source->put(u"-M%1"_s.arg(i, 5, 10, QChar(u'0')),
                    sale(QString(), 2, u"111"_s, kDecember, {{u"S3"_s, 1}}));
    source->tell();
    QTRY_VERIFY(counted(tally));
    // The first count was over the empty list, the second is the one these keys caused.
    QCOMPARE(tally.wholeCounts(), 2);
    QCOMPARE(tally.figures()->total(), Money::fromWhole(2 * (DashboardTally::kOneByOne + 1)));
    QCOMPARE(tally.figures()->sold(u"S3"_s), DashboardTally::kOneByOne + 1);
}

// Refreshed while it holds its figures, the tally shows them again, without a count.
void DashboardTallyTest::aRefreshShowsTheFiguresAgain()
{
    auto source = std::make_shared<FakeSales>();
    source->setAll({sale(u"-A"_s, 5, u"111"_s, kDecember, {{u"S3"_s, 2}})});
    Tallied tallied(source);
    DashboardTally& tally = tallied.tally;
    QTRY_VERIFY(counted(tally));
    tally.refresh();
    QTRY_VERIFY(counted(tally));
    QCOMPARE(tally.wholeCounts(), 1);
    QCOMPARE(tally.figures()->total(), Money::fromWhole(5));
    // After the refresh the tally must still follow the sales: 5 + 7 gives 12, and S3 goes from 2
    // to 3.
    source->put(u"-B"_s, sale(QString(), 7, u"222"_s, kDecember, {{u"S3"_s, 1}}));
    source->tell();
    QTRY_COMPARE(tally.figures()->total(), Money::fromWhole(12));
    QCOMPARE(tally.figures()->sold(u"S3"_s), 3);
}

// Counted in parts, then most sales removed one by one: the lines left are packed again across
// the parts' tables, and the figures stay those of the sales left.
void DashboardTallyTest::mostSalesOfACountInPartsRemoved()
{
    const int previous = QThreadPool::globalInstance()->maxThreadCount();
    // At least four threads, so that the count can be split on a small machine too. The pool is
    // shared by the whole process; the guard below puts the old number back even when a failed
    // QCOMPARE leaves the test early.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(previous, 4));
    const auto restore =
        qScopeGuard([previous] { QThreadPool::globalInstance()->setMaxThreadCount(previous); });
    const QList<QJsonValue> codes = {u"R1"_s, u"H2"_s, u"S3"_s, u"T4"_s, u"C5"_s};
    const QStringList phones = {u"111"_s, u"222"_s, u"333"_s};
    QList<SaleTransactionModel> sales;
    for (int i = 0; i < 70000; ++i)
        sales.append(sale(u"-K%1"_s.arg(i, 6, 10, QChar(u'0')), 1 + i % 13, phones.at(i % 3),
                          i % 4 == 0 ? kNovember : kDecember,
                          {{codes.at(i % 5), 1 + i % 3}, {codes.at((i + 2) % 5), 1}}));
    // Works on SaleTally directly, with no provider or tally around it, so nothing here has to be
    // waited for.
    SaleTally tally = SaleTally::of(sales);
    QList<SaleTransactionModel> left;
    for (const SaleTransactionModel& s : std::as_const(sales)) {
        // Keeps one key in ten: 7000 sales stay and 63000 are taken out, a null sale meaning
        // removal.
        if (s.storeKey.back() == u'7')
            left.append(s);
        else
            tally.put(s.storeKey, nullptr);
    }
    QCOMPARE(tally.sales(), left.size());
    QCOMPARE(tally.total(), calculateTotalSale(left));
    QCOMPARE(shown(tally.topProducts(kProducts)), shown(getTopSellingReport(left, kProducts)));
    QCOMPARE(shown(tally.topCustomers(kBuyers, kToday)),
             shown(getTopCustomer(left, kBuyers, kToday)));
    // A sale put again after the packing counts once.
    tally.put(left.first().storeKey, &left.first());
    // The sale was still counted, so putting it again replaces its share by an equal one and the
    // sum does not move.
    QCOMPARE(tally.total(), calculateTotalSale(left));
}

// A dashboard left open over the last night of a month shows the new month's buyers from
// midnight on, without any sale.
void DashboardTallyTest::theMonthTurnsAtMidnight()
{
    auto source = std::make_shared<FakeSales>();
    source->setAll({sale(u"-A"_s, 100, u"111"_s, u"2026-12-31 23:50:00.000"_s)});
    Tallied tallied(source);
    // Set after the tally was made; its clock reads this member, so the test moves time by
    // assigning to it.
    tallied.today = QDate(2026, 12, 31);
    DashboardTally& tally = tallied.tally;
    QTRY_VERIFY(counted(tally));
    QCOMPARE(shown(tally.figures()->topCustomers(kBuyers, tally.today())),
             QStringList{u"111 Awa 100.0"_s});
    QSignalSpy told(&tally, &ProviderBase::changed);

    tally.checkDate(); // the same day: nothing to tell
    QCOMPARE(told.size(), 0);
    tallied.today = QDate(2027, 1, 1);
    tally.checkDate();
    QCOMPARE(told.size(), 1);
    // The sale itself is still counted; only the month asked for has changed, so the list of
    // buyers is empty until a sale of January comes.
    QCOMPARE(shown(tally.figures()->topCustomers(kBuyers, tally.today())), QStringList{});
    tally.checkDate();
    QCOMPARE(told.size(), 1);
    // The new month's first sale.
    source->put(u"-B"_s, sale(QString(), 30, u"222"_s, u"2027-01-01 08:00:00.000"_s));
    source->tell();
    QCOMPARE(shown(tally.figures()->topCustomers(kBuyers, tally.today())),
             QStringList{u"222 Bakary 30.0"_s});
}

void DashboardTallyTest::itFollowsTheSalesState()
{
    auto source = std::make_shared<FakeSales>();
    Tallied tallied(source);
    DashboardTally& tally = tallied.tally;
    QCOMPARE(tally.state(), ProviderBase::State::Loading);
    QCOMPARE(tallied.sales.watcherCount(), 1);
    // Lets the event loop run, so a state that would change by itself has the time to do so before
    // the second check.
    QTest::qWait(20);
    QCOMPARE(tally.state(), ProviderBase::State::Loading); // no sales yet
    source->setAll({sale(u"-A"_s, 100, u"111"_s, kDecember)});
    QTRY_VERIFY(counted(tally));
    QCOMPARE(tally.figures()->total(), Money::fromWhole(100));

    source->fail(u"Lecture des ventes impossible"_s);
    QCOMPARE(tally.state(), ProviderBase::State::Error);
    QCOMPARE(tally.error().message, u"Lecture des ventes impossible"_s);
    QVERIFY(!tally.figures());

    // Put but not told, and recover() changes only the status. The 150 expected below therefore
    // shows that the tally reads the list again after a failure.
    source->put(u"-B"_s, sale(QString(), 50, u"222"_s, kDecember));
    source->recover();
    QTRY_VERIFY(counted(tally));
    QCOMPARE(tally.figures()->total(), Money::fromWhole(150));

    // Nobody watches the figures: the sales are let go.
    tallied.watch.reset();
    QCOMPARE(tally.state(), ProviderBase::State::Idle);
    QCOMPARE(tallied.sales.watcherCount(), 0);
}

namespace {

// The nth load gives n sales of 10, so the sum tells which load the figures come from: 10 after
// the first, 20 after the second. The counter is reached through a pointer and must outlive the
// provider.
QCoro::Task<Result<Sales>> salesOfLoad(int* loads)
{
    ++*loads;
    Sales list;
    for (int i = 0; i < *loads; ++i)
        list.records.append(sale(u"-A%1"_s.arg(i), 10, u"111"_s, kDecember, {{u"R1"_s, 1}}));
    co_return list;
}

} // namespace

// Sales read whole by each load: the figures load with them, counted again each time.
void DashboardTallyTest::aProviderNotLiveCountsEachLoad()
{
    int loads = 0;
    Provider<Sales> sales([&loads] { return salesOfLoad(&loads); });
    DashboardTally tally(sales);
    ProviderWatch watch = tally.watch();
    QTRY_VERIFY(counted(tally));
    QCOMPARE(tally.figures()->total(), Money::fromWhole(10));
    sales.refresh();
    QTRY_VERIFY(counted(tally));
    QCOMPARE(tally.figures()->total(), Money::fromWhole(20));
    QCOMPARE(tally.figures()->sold(u"R1"_s), 2);
    // With no changed keys to go by, each of the two loads costs one count of its own.
    QCOMPARE(tally.wholeCounts(), 2);
}

QTEST_MAIN(DashboardTallyTest)
#include "dashboard_tally_test.moc"
