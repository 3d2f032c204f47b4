#pragma once

#include "core/money.h"
#include "model/customer_model.h"
#include "model/product_model.h"
#include "model/transaction_model.h"
#include "provider/provider.h"
#include "repository/collection_read.h"
#include "ui/report/dashboard_figures.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace tq {

// The dashboard's figures over every sale, kept sale by sale so that a sale that changes
// changes only its own share: the sales total, the quantity sold of each product code, and
// for each calendar month the amount each phone number bought. The same rules as the
// dashboard's figures over the whole list (dashboard_figures.h).
class SaleTally final {
public:
    // Over every sale of `sales`, each under its store key; stops early (and is then of no
    // use) once `stop` is set.
    static SaleTally of(const QList<SaleTransactionModel>& sales,
                        const std::atomic_bool* stop = nullptr);

    // The sale under `key` is now `sale`; none: it is gone.
    void put(const QString& key, const SaleTransactionModel* sale);

    Money total() const { return m_total; }
    qint64 sold(const QString& code) const;
    // What `phone` bought over `month` (monthOf()); none when it bought nothing then.
    std::optional<Money> bought(int month, const QString& phone) const;
    qsizetype sales() const;

    QList<TopSellReport> topProducts(const QList<ProductModel>& products) const;
    QList<TopCustomer> topCustomers(const QList<CustomerModel>& buyers, QDate today) const;

private:
    struct Line {
        int code; // in m_codes
        qint64 quantity;
    };
    // What one sale adds to the figures; its lines are m_lines[firstLine, firstLine + lines).
    struct Share {
        Money total;
        int month = 0; // storedMonthOf() of its date
        int phone = 0; // in m_phones
        qsizetype firstLine = 0;
        int lines = 0;
    };
    struct Bought {
        Money total;
        int sales = 0;
    };

    static SaleTally ofPart(std::span<const SaleTransactionModel> sales,
                            const std::atomic_bool* stop);
    // Adds the figures of `other`, counted over other sales.
    void absorb(SaleTally other);
    Share shareOf(const SaleTransactionModel& sale);
    void count(const Share& share, int sign);
    void forget(const Share& share);
    static int intern(const QString& text, QHash<QString, int>& ids, QList<QString>& texts);

    Money m_total;
    // By the sale's store key, in as many parts as were counted side by side; a key is in one.
    QList<QHash<QString, Share>> m_shares;
    // The lines of every share, one after the other; those of a share gone or changed stay
    // until they are the larger part.
    QList<Line> m_lines;
    qsizetype m_linesGone = 0;
    QHash<QString, int> m_codeIds;
    QList<QString> m_codes;
    QList<qint64> m_sold; // by code
    QHash<QString, int> m_phoneIds;
    QList<QString> m_phones;
    QHash<quint64, Bought> m_bought; // by month and phone
};

// The dashboard's figures over every sale, kept current from the sales provider: a change of
// some sales changes their shares only, on the window's thread; the first count, and a count
// again after the whole list changed, run on the thread pool over a copy of the list. It loads
// (and shows its readers a progress indicator) while the sales load and until the first count
// is in, and fails with the sales. Owned by the screen that shows the figures.
//
// A count on the pool holds a copy of the list for as long as it runs (about 0.1 s at 200,000
// sales): a sale that reaches the list meanwhile makes the list copy its records on the
// window's thread once. That happens only when a sale comes during the first count or after a
// stream gave its whole collection again.
class DashboardTally final : public ProviderBase {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardTally)

public:
    using Sales = Provider<RecordList<SaleTransactionModel>>;

    // Changes of more sales at once than this are counted again on the pool.
    static constexpr qsizetype kOneByOne = 2000;

    explicit DashboardTally(Sales& sales, QObject* parent = nullptr);
    ~DashboardTally() override;

    // None until the first count is in.
    const SaleTally* figures() const { return m_figures.get(); }

    // The date of the month of the top buyers (today's, unless a test sets its own clock).
    QDate today() const { return m_clock ? m_clock() : QDate::currentDate(); }
    void setClock(std::function<QDate()> today) { m_clock = std::move(today); }
    // Tells the readers when the month changed since they were last told: done at midnight,
    // so that a dashboard left open does not keep last month's buyers.
    void checkDate();

    // A count over the whole list runs on the pool.
    bool isCounting() const { return m_counting; }
    // How many counts over the whole list ran since it was made.
    int wholeCounts() const { return m_wholeCounts; }

private:
    void startLoad(quint64 generation) override;
    void clearData() override;
    bool hasData() const override { return m_figures != nullptr; }

    void follow();
    void onSalesChanged();
    void countAll();
    void stopCounting();
    bool countsTheListInHand() const;
    void apply(const QStringList& keys);
    void tell();
    void armMidnight();

    Sales& m_sales;
    ProviderWatch m_watch;
    std::shared_ptr<SaleTally> m_figures;
    // The count under way on the pool, if any; set `m_stop` to turn it away.
    std::shared_ptr<std::atomic_bool> m_stop;
    quint64 m_run = 0;
    bool m_counting = false;
    // The list the count under way started from.
    const SaleTransactionModel* m_countedFrom = nullptr;
    qsizetype m_countedSize = 0;
    // Told by the sales before their changed(): what changed.
    bool m_wholeChanged = false;
    QStringList m_changedKeys;
    // Sales that changed while a count ran, applied on its result.
    QStringList m_pendingKeys;
    int m_wholeCounts = 0;
    std::function<QDate()> m_clock;
    int m_toldMonth = 0;
    QTimer m_midnight;
};

} // namespace tq
