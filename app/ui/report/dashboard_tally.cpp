/*
 * Keeps the dashboard's sales figures current without adding up the whole list at each change.
 * SaleTally remembers what each sale added, so put() can take that share out and count the new
 * one. DashboardTally gathers the keys told by recordsChanged, and on the changed signal that
 * follows, onSalesChanged() either applies them one by one or starts a count on the pool. Keys
 * that arrive during a count wait in m_pendingKeys and are applied to its result before the
 * readers are told. The run number m_run tells a current result from one that was overtaken.
 */
#include "ui/report/dashboard_tally.h"

#include "core/side_by_side.h"
#include "repository/live_collection.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace tq {

namespace {

// The sale under `key` in a list kept in the store's order of keys; none when it is not there.
const SaleTransactionModel* saleAt(const QList<SaleTransactionModel>& sales, const QString& key)
{
    bool found = false;
    const qsizetype at = livetree::indexOfKey(sales, key, &found);
    // The pointer leads into the list itself, so it holds only while the list is unchanged.
    return found ? &sales.at(at) : nullptr;
}

quint64 boughtKey(int month, int phone)
{
    // The month takes the upper 32 bits and the phone's number the lower, which absorb() splits
    // again. Going through quint32 keeps a negative month from spreading its sign over the upper
    // bits.
    return quint64(quint32(month)) << 32 | quint32(phone);
}

} // namespace

SaleTally SaleTally::of(const QList<SaleTransactionModel>& sales, const std::atomic_bool* stop)
{
    // Many sales are counted in parts side by side, the parts then put together: the count
    // waits on memory more than on the processor.
    const std::span<const SaleTransactionModel> all(sales.constData(), size_t(sales.size()));
    std::vector<SaleTally> counted =
        inParts(sales.size(), 4096, [all, stop](qsizetype from, qsizetype to) {
            return ofPart(all.subspan(size_t(from), size_t(to - from)), stop);
        });
    // The first part becomes the base, so its numbering of codes and phones stays and only the
    // later parts are renumbered. This needs at least one part, also for an empty list.
    SaleTally tally = std::move(counted.front());
    for (size_t i = 1; i < counted.size(); ++i)
        tally.absorb(std::move(counted[i]));
    return tally;
}

SaleTally SaleTally::ofPart(std::span<const SaleTransactionModel> sales,
                            const std::atomic_bool* stop)
{
    SaleTally tally;
    // The reference stays good through the loop because no further part is added to m_shares here.
    QHash<QString, Share>& shares = tally.m_shares.emplace_back();
    shares.reserve(qsizetype(sales.size()));
    tally.m_lines.reserve(qsizetype(sales.size() + sales.size() / 2));
    qsizetype done = 0;
    for (const SaleTransactionModel& sale : sales) {
        // The flag is looked at once in 1024 sales, so 3000 sales test it twice. Relaxed order is
        // enough, as no other data is handed over through it. After a stop the tally is partial.
        if (stop != nullptr && ++done % 1024 == 0 && stop->load(std::memory_order_relaxed))
            break;
        // shareOf() comes before count(), which reads the lines it appends and needs m_sold grown
        // for new codes.
        Share share = tally.shareOf(sale);
        tally.count(share, 1);
        shares.insert(sale.storeKey, std::move(share));
    }
    return tally;
}

void SaleTally::absorb(SaleTally other)
{
    // Maps the other's code numbers to those here. With "A" known here as 0 and the other holding
    // "B", "A", the map becomes 1, 0.
    QList<int> codes(other.m_codes.size());
    for (qsizetype i = 0; i < other.m_codes.size(); ++i)
        codes[i] = intern(other.m_codes.at(i), m_codeIds, m_codes);
    // Interning may have added codes; their new entries start at 0 before the sums are added.
    m_sold.resize(m_codes.size());
    for (qsizetype i = 0; i < other.m_sold.size(); ++i)
        m_sold[codes.at(i)] += other.m_sold.at(i);
    QList<int> phones(other.m_phones.size());
    for (qsizetype i = 0; i < other.m_phones.size(); ++i)
        phones[i] = intern(other.m_phones.at(i), m_phoneIds, m_phones);
    m_total += other.m_total;
    for (auto it = other.m_bought.cbegin(); it != other.m_bought.cend(); ++it) {
        // The month is kept from the other's key, but the phone's number is exchanged for the one
        // used here.
        Bought& bought =
            m_bought[boughtKey(int(it.key() >> 32), phones.at(int(quint32(it.key()))))];
        bought.total += it->total;
        bought.sales += it->sales;
    }
    // The other's shares are kept as they are, their lines and buyers renumbered.
    const qsizetype offset = m_lines.size();
    for (Line& line : other.m_lines)
        line.code = codes.at(line.code);
    m_lines.append(other.m_lines);
    m_linesGone += other.m_linesGone;
    for (QHash<QString, Share>& shares : other.m_shares) {
        for (Share& share : shares) {
            // The other's lines now stand behind those already here: with 10 lines before, a share
            // that began at 3 begins at 13.
            share.firstLine += offset;
            // Without a month the sale's phone was not interned, so its number 0 may have no entry
            // in the map.
            if (share.month != 0)
                share.phone = phones.at(share.phone);
        }
        m_shares.append(std::move(shares));
    }
}

void SaleTally::put(const QString& key, const SaleTransactionModel* sale)
{
    for (QHash<QString, Share>& shares : m_shares) {
        const auto old = shares.find(key);
        if (old != shares.end()) {
            // The order matters: count() still needs the old lines, and forget() may repack them
            // and must find this share in its hash, so erasing comes last.
            count(old.value(), -1);
            forget(old.value());
            shares.erase(old);
            break;
        }
    }
    if (sale == nullptr)
        return;
    Share share = shareOf(*sale);
    count(share, 1);
    if (m_shares.isEmpty())
        m_shares.emplace_back();
    // The new share may land in another part than the old one, which is fine because put()
    // searches them all. The sale's storeKey has to equal `key`, or the next change would not find
    // it.
    m_shares.last().insert(sale->storeKey, std::move(share));
}

qsizetype SaleTally::sales() const
{
    qsizetype counted = 0;
    for (const QHash<QString, Share>& shares : m_shares)
        counted += shares.size();
    return counted;
}

qint64 SaleTally::sold(const QString& code) const
{
    const int id = m_codeIds.value(code, -1);
    // An unknown code has sold 0. A code whose sales are all gone keeps its number and also gives
    // 0.
    return id < 0 ? 0 : m_sold.at(id);
}

std::optional<Money> SaleTally::bought(int month, const QString& phone) const
{
    const int id = m_phoneIds.value(phone, -1);
    if (id < 0)
        return std::nullopt;
    const auto found = m_bought.constFind(boughtKey(month, id));
    // An entry exists only while some sale stands behind it, so a total of zero is told apart from
    // no purchase.
    if (found == m_bought.cend())
        return std::nullopt;
    return found->total;
}

QList<TopSellReport> SaleTally::topProducts(const QList<ProductModel>& products) const
{
    // Uses the same ranking as getTopSellingReport(), with the kept quantities in place of a fresh
    // sum.
    return topSellingRows(products, [this](const QString& code) { return sold(code); });
}

QList<TopCustomer> SaleTally::topCustomers(const QList<CustomerModel>& buyers, QDate today) const
{
    const int month = monthOf(today);
    return topCustomerRows(buyers,
                           [this, month](const QString& phone) { return bought(month, phone); });
}

int SaleTally::intern(const QString& text, QHash<QString, int>& ids, QList<QString>& texts)
{
    const auto found = ids.constFind(text);
    if (found != ids.cend())
        return found.value();
    // The number is the text's position in the list: the first text gets 0, the next 1. Texts are
    // not removed, so numbers held in shares and lines stay valid.
    const int id = int(texts.size());
    texts.append(text);
    ids.insert(text, id);
    return id;
}

// Stores the sale's lines and numbers its code and phone texts, but leaves the figures alone; the
// caller adds them with count().
SaleTally::Share SaleTally::shareOf(const SaleTransactionModel& sale)
{
    Share share;
    share.total = sale.totalAmount;
    share.month = storedMonthOf(sale.purchaseDate);
    // A sale without a valid date still counts in the total and the quantities, but for no buyer.
    if (share.month != 0)
        share.phone = intern(sale.customerPhone, m_phoneIds, m_phones);
    // Taken before the lines are appended, so that they form one unbroken run from here.
    share.firstLine = m_lines.size();
    if (sale.productList) {
        for (const AddToCartModel& line : *sale.productList) {
            if (line.quantity > 0) {
                m_lines.append(
                    {intern(lineCodeOf(line.product_id), m_codeIds, m_codes), line.quantity});
                ++share.lines;
            }
        }
        if (m_sold.size() < m_codes.size())
            m_sold.resize(m_codes.size());
    }
    return share;
}

void SaleTally::forget(const Share& share)
{
    m_linesGone += share.lines;
    // Repacking waits until at least 1024 lines and half of the list are unused, which spreads its
    // cost over many changes. With 3000 lines, 1024 gone are left alone and 1500 gone lead to a
    // repack.
    if (m_linesGone < 1024 || m_linesGone * 2 < m_lines.size())
        return;
    // The lines still in use, packed again.
    QList<Line> kept;
    kept.reserve(m_lines.size() - m_linesGone);
    for (QHash<QString, Share>& shares : m_shares) {
        for (Share& held : shares) {
            const qsizetype first = kept.size();
            // The share being dropped is known by its address, so the caller must pass the one
            // stored in the hash, not a copy.
            if (&held != &share) {
                for (int i = 0; i < held.lines; ++i)
                    kept.append(m_lines.at(held.firstLine + i));
            }
            // Set only after the copying, which still reads the old position.
            held.firstLine = first;
        }
    }
    m_lines = std::move(kept);
    m_linesGone = 0;
}

void SaleTally::count(const Share& share, int sign)
{
    m_total += sign > 0 ? share.total : -share.total;
    for (int i = 0; i < share.lines; ++i) {
        const Line& line = m_lines.at(share.firstLine + i);
        // Taking a share out runs the same steps with the sign turned: a sale of 5 changed to 3
        // gives -5, then +3.
        m_sold[line.code] += sign * line.quantity;
    }
    if (share.month == 0)
        return;
    const quint64 at = boughtKey(share.month, share.phone);
    Bought& bought = m_bought[at];
    bought.total += sign > 0 ? share.total : -share.total;
    bought.sales += sign;
    // Decided by the number of sales, not the amount, since sales may add up to zero. The
    // reference into the hash must not be used after this.
    if (bought.sales == 0)
        m_bought.remove(at);
}

DashboardTally::DashboardTally(Sales& sales, QObject* parent)
    : ProviderBase(Lifetime::DroppedWhenUnwatched, parent)
    , m_sales(sales)
{
    // Fires once and is armed anew each time, because the time to the next midnight differs.
    // Should it fire early, checkDate() finds the same month and the timer is set for the rest.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        checkDate();
        armMidnight();
    });
}

DashboardTally::~DashboardTally()
{
    stopCounting();
    // Disconnected before the watch is let go, so that nothing the sales emit then reaches an
    // object being destroyed.
    disconnect(&m_sales, nullptr, this, nullptr);
    m_watch.reset();
}

void DashboardTally::checkDate()
{
    // In the other states nothing needs telling: the month is noted when the load finishes.
    if (state() == State::Data && monthOf(today()) != m_toldMonth)
        tell();
}

void DashboardTally::startLoad(quint64 generation)
{
    Q_UNUSED(generation) // a count's answer is matched by its own run
    follow();
    // Called directly because sales that are already loaded may have no change to announce.
    onSalesChanged();
    // Loaded again while its figures stand over the sales as they are: they are its data.
    if (state() == State::Loading && m_figures && !m_counting && m_sales.state() == State::Data) {
        m_toldMonth = monthOf(today());
        finishWithData();
        armMidnight();
    }
}

void DashboardTally::clearData()
{
    stopCounting();
    m_figures.reset();
    m_pendingKeys.clear();
    m_changedKeys.clear();
    m_wholeChanged = false;
    m_midnight.stop();
    // Undone by the next follow(), which connects again only once the watch is released.
    disconnect(&m_sales, nullptr, this, nullptr);
    m_watch.reset();
}

void DashboardTally::follow()
{
    // Connecting a second time would gather each key twice and run onSalesChanged() twice.
    if (m_watch.isWatching())
        return;
    connect(&m_sales, &ProviderBase::recordsChanged, this, [this](const QStringList& keys) {
        if (keys.isEmpty())
            m_wholeChanged = true;
        else
            m_changedKeys += keys;
    });
    connect(&m_sales, &ProviderBase::changed, this, &DashboardTally::onSalesChanged);
    // Watched after connecting, so that signals given during watch() itself are heard.
    m_watch = m_sales.watch();
}

void DashboardTally::onSalesChanged()
{
    // The gathered changes are taken out before any return, so they cannot leak into a later call.
    const bool whole = std::exchange(m_wholeChanged, false);
    const QStringList keys = std::exchange(m_changedKeys, QStringList());
    if (state() == State::Idle)
        return;
    switch (m_sales.state()) {
    case State::Idle:
    case State::Loading:
        // A provider that is not live loads again: its figures with it.
        stopCounting();
        m_figures.reset();
        m_pendingKeys.clear();
        if (state() != State::Loading)
            refresh();
        return;
    case State::Error:
        stopCounting();
        m_figures.reset();
        m_pendingKeys.clear();
        // The same message is not reported to the readers twice.
        if (state() != State::Error || error().message != m_sales.error().message)
            finishWithError(m_sales.error());
        return;
    case State::Data:
        break;
    }
    if (state() == State::Error) {
        refresh(); // loads (counts) again
        return;
    }
    if (whole && m_counting && countsTheListInHand())
        return; // the whole list told again (a stream's first value is ready, then told)
    // Waiting keys count towards the limit: 1500 pending and 600 new make 2100, above 2000, so
    // everything is counted again.
    if (whole || (!m_figures && !m_counting) || m_pendingKeys.size() + keys.size() > kOneByOne) {
        countAll();
        return;
    }
    if (keys.isEmpty())
        return; // only settled
    if (m_counting) {
        // The running count works on a copy that lacks these changes.
        m_pendingKeys += keys;
        return;
    }
    // Figures exist here: without them and without a running count, the test above would have
    // started a count.
    apply(keys);
    tell();
}

void DashboardTally::countAll()
{
    stopCounting();
    // The list copied below already contains these changes.
    m_pendingKeys.clear();
    m_counting = true;
    ++m_wholeCounts;
    // Shared with the task on the pool, so the flag lives on whichever side lets go first.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stop = stop;
    const quint64 run = ++m_run;
    const RecordList<SaleTransactionModel>* sales = m_sales.data();
    // Shares the records with the provider's list; they are not duplicated unless one side
    // changes. Earlier figures stay readable during the count.
    QList<SaleTransactionModel> records =
        sales != nullptr ? sales->records : QList<SaleTransactionModel>();
    m_countedFrom = records.constData();
    m_countedSize = records.size();
    using Watcher = QFutureWatcher<std::shared_ptr<SaleTally>>;
    auto* watcher = new Watcher(this);
    // Connected before setFuture(), so that a count which ends at once is not missed.
    connect(watcher, &Watcher::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        // The finished signal of a stopped count can still arrive, and its tally may be partial;
        // the run number turns it away before the result is read.
        if (run != m_run || !m_counting)
            return; // overtaken
        m_counting = false;
        m_stop.reset();
        m_figures = watcher->result();
        // Each key is looked up in the list as it now is, so a key that waits twice ends with the
        // same share.
        apply(std::exchange(m_pendingKeys, QStringList()));
        if (state() == State::Data) {
            tell();
        } else {
            m_toldMonth = monthOf(today());
            finishWithData();
            armMidnight();
        }
    });
    // The copy is let go as soon as the count ends, on the pool.
    watcher->setFuture(QtConcurrent::run([records = std::move(records), stop] {
        return std::make_shared<SaleTally>(SaleTally::of(records, stop.get()));
    }));
}

bool DashboardTally::countsTheListInHand() const
{
    // The count holds a copy of the list it started from: while it runs, the sales cannot
    // change that list in place (they copy it first), nor make another at its address.
    const RecordList<SaleTransactionModel>* sales = m_sales.data();
    return sales != nullptr && sales->records.constData() == m_countedFrom &&
           sales->records.size() == m_countedSize;
}

// Does not wait for the task: it ends at its next look at the flag, and raising m_run makes its
// answer void. Calling this with no count running does no harm.
void DashboardTally::stopCounting()
{
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
    m_counting = false;
    ++m_run;
}

void DashboardTally::apply(const QStringList& keys)
{
    const RecordList<SaleTransactionModel>* sales = m_sales.data();
    // A key no longer in the list gives a null sale, which makes put() remove its share. The
    // figures must exist when there are keys.
    for (const QString& key : keys)
        m_figures->put(key, sales != nullptr ? saleAt(sales->records, key) : nullptr);
}

void DashboardTally::tell()
{
    // Noted before the readers are told, so that a checkDate() from one of them does not tell
    // again.
    m_toldMonth = monthOf(today());
    notifyChanged();
}

void DashboardTally::armMidnight()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // One second past midnight, so the date has surely turned: at 23:00 on an ordinary day the
    // wait is 3,601,000 ms. The upper bound of 26 hours leaves room for days lengthened by a clock
    // change and fits an int.
    m_midnight.start(int(std::clamp<qint64>(now.msecsTo(midnight) + 1000, 1000, 26 * 3600000)));
}

} // namespace tq
