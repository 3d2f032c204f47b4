#pragma once

#include "model/transaction_model.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QAbstractItemModel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

namespace httplib {
class Client;
} // namespace httplib

namespace tq {
struct AppContext;
class DashboardBody;
class MyApp;
class ProviderScope;
} // namespace tq

namespace tq::bench {

// One timed session of the whole program: signed up on a fresh embedded store that holds the
// shop, it gives the figures' exit status.
using AppRun = QCoro::Task<int> (*)(tq::MyApp* root, std::string uid, int runs);

// The main of a program benchmark: reads "--shop FILE.json [--runs N]" (5 runs by default),
// starts the store in a temporary folder and the program on it in a 1440 × 900 window, signs
// a bench account up, imports the shop into its node, and ends with what `run` gives.
// "--data DIR" keeps the store's folder there instead; a folder that already holds the bench
// account is used as it stands (its shop is not imported again, "--shop" may be left out).
// "--separate-store" runs the store as a process of its own once the shop is in, so that
// this process's memory is the program's alone.
int runAppBench(int argc, char** argv, const char* program, AppRun run);

// The store the program runs against.
struct BenchStore {
    QString address; // its base address
    int port = 0;
    qint64 pid = 0; // its own process; 0 when it runs inside this one
};
const BenchStore& benchStore();

// A field of /proc/<pid>/status ("VmRSS", "VmHWM") in bytes, of this process when `pid` is 0;
// 0 when it cannot be read.
qint64 processMemory(const char* field, qint64 pid = 0);

// The bytes this process received on its TCP connections to the store (HTTP heads, chunk
// framing and event streams included), as the kernel counts them, whichever part of the
// program opened them. A thread of its own looks every 2 ms, so that a connection opened and
// closed between two looks is all that escapes it.
class WireMeter final {
public:
    explicit WireMeter(int storePort);
    ~WireMeter();
    WireMeter(const WireMeter&) = delete;
    WireMeter& operator=(const WireMeter&) = delete;

    // Since the meter started.
    qint64 total() const { return m_total.load(); }
    // Milliseconds since the last byte came (since the start when none came).
    double quietMs() const;

private:
    void look();

    int m_port;
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_lastNs{0};
    std::atomic<bool> m_stop{false};
    QElapsedTimer m_clock;
    QHash<quint64, qint64> m_seen; // socket inode -> bytes received when last looked
    std::thread m_thread;
};

// Signs the bench account in on the node `uid`, as the sign-in screen leaves it; false, with
// the reason on standard error, when refused.
QCoro::Task<bool> signInBench(tq::MyApp* root, std::string uid);

class ReadMeter;

// Signs the bench account in with the fixed printers (fixPrinters), `meter` following the
// providers' streams, and opens `route` alone above the sign-in page (which watches nothing)
// until every provider settled with the products and the parties read; false, saying so of
// `screen` on standard error, when any of it fails.
QCoro::Task<bool> openAlone(tq::MyApp* root, std::string uid, ReadMeter& meter, QString route,
                            const char* screen);

// Lets the event loop run for `ms`.
QCoro::Task<void> pause(int ms);

// Nothing followed any more and no page kept: every kept page gone, every provider forgotten
// (the watched ones load again), so that the next opening is a cold one.
void forgetEverything(tq::AppContext& app);
// The same once the screen before has had the time to go, with a moment after.
QCoro::Task<void> forgetAll(tq::AppContext& app);

// The bytes of the store's answers, per collection of the shop's node, counted as they arrive
// (large answers come in chunks without a length) since the last reset(), replies already
// under way included. An event stream ("Accept: text/event-stream") counts under its
// collection's name followed by " (stream)"; Qt tells a reply's progress at most every 100 ms,
// so the last bytes of a burst on a stream count when the next burst, or its end, comes. The
// wire() figure has no such delay.
class ReadMeter final : public QObject {
public:
    explicit ReadMeter(QNetworkAccessManager& network);
    // Follows as well the network accesses the providers' streams go through, when they have
    // their own: those there now, and those made later (looked for every 20 ms).
    void followStreamsOf(tq::ProviderScope& providers);
    void reset();
    qint64 total() const;
    // Answers ended since the reset (streams count when they close).
    int requests() const { return m_requests; }
    // Each collection a reply was made for since the reset, with what it has brought so far.
    const QMap<QString, qint64>& byCollection() const { return m_bytes; }
    // What came over the wire from the store since the reset.
    qint64 wire() const { return m_wire.total() - m_wireAtReset; }
    // Milliseconds since the last byte came from the store.
    double quietMs() const { return m_wire.quietMs(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followNetwork(QNetworkAccessManager* network);
    void lookForNetworks();
    void follow(QObject* child);
    void progress(QNetworkReply* reply, qint64 received);
    void count(QNetworkReply* reply);
    static QString collectionOf(const QNetworkReply* reply);

    QMap<QString, qint64> m_bytes;
    QHash<QNetworkReply*, qint64> m_received; // each live reply's bytes counted so far
    QList<QPointer<QNetworkAccessManager>> m_networks;
    std::function<QList<QNetworkAccessManager*>()> m_streamNetworks;
    QTimer* m_lookForNetworks = nullptr;
    int m_requests = 0;
    WireMeter m_wire;
    qint64 m_wireAtReset = 0;
};

// The longest stretch during which the event loop handled no timer due every millisecond: how
// long the window would not have answered a click ("block").
class BlockMeter final {
public:
    BlockMeter();
    void start();
    // The longest stretch since start(), the one still running included.
    double stop();

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    double m_longest = 0;
};

// The collections an opening read, by name (a stream and a GET of one collection are one).
QStringList collectionsOf(const QMap<QString, qint64>& read);

// curl's GET of `collections` of the node, to /dev/null: all at once (one connection each), or
// one after the other on one connection; the milliseconds from its start to its end (-1 when
// it failed), and the bytes of each answer, in the order asked (one after the other) or of any
// order (all at once).
double plainGet(const QString& node, const QString& token, const QStringList& collections,
                bool parallel, QList<qint64>* bytes);

// The same, given what an opening read (`read`, as ReadMeter::byCollection() gives it), all at
// once with the session's token; -1 when nothing was read or the GET failed.
QCoro::Task<double> plainGetOf(tq::AppContext& app, QString node, QMap<QString, qint64> read);

// Another till of the same shop: a client of the store of its own that books records as the
// program's routines do, each as one multi-path PATCH at the shop's node (the record under a
// new key, for a sale the stock of its products, the journal entry and the move of the
// balance), sent from a thread of its own so that nothing of the write runs on the window's
// thread, and unknown to this program's collections until their streams tell them.
class OtherTill final {
public:
    enum class Record { Sale, Purchase };

    // Reads what its bookings start from, through the program's client: the newest sale with a
    // customer and the newest purchase (each booking is a copy of one, paid in full, dated now,
    // numbered from 900001 on; earlier copies are passed over),
    // the products' keys and stocks, the shop's balance and the session's token; null, with
    // the reason on standard error, when the shop lacks one of them.
    static QCoro::Task<std::shared_ptr<OtherTill>> open(tq::MyApp* root, QString node);
    ~OtherTill();
    OtherTill(const OtherTill&) = delete;
    OtherTill& operator=(const OtherTill&) = delete;

    // Starts the booking of one more record; its acknowledgement is timed on `clock`.
    void start(Record record, const QElapsedTimer& clock);
    // Whether the store answered the last booking started.
    bool answered() const { return m_answered.load(); }
    // Once answered: its status, and when it came on the clock given to start().
    int status() const { return m_status.load(); }
    double answeredMs() const { return double(m_answeredNs.load()) / 1e6; }

    // The party every sale names, and the product of the first line of every sale.
    QString saleParty() const { return m_sale.customerName; }
    QString saleProduct() const;

private:
    OtherTill() = default;
    QJsonObject update(Record record);

    QString m_path; // of the node, with the token
    tq::SaleTransactionModel m_sale;
    tq::PurchaseTransactionModel m_purchase;
    QHash<QString, QPair<QString, qint64>> m_products; // code -> key and stock
    qint64 m_balance = 0;
    int m_booked = 0;
    std::function<QString()> m_newKey;
    std::unique_ptr<httplib::Client> m_client;
    std::thread m_thread;
    std::atomic<bool> m_answered{false};
    std::atomic<int> m_status{0};
    std::atomic<qint64> m_answeredNs{0};
};

// The model of the table shown under `screen` (the first visible one); null for none.
const QAbstractItemModel* shownTable(const QWidget* screen);

// Whether a table shows a record stored meanwhile: it has more rows than when the watch began,
// or the row that holds `text` in a cell (a party, a product) shows other texts.
class TableWatch final {
public:
    using ModelOf = std::function<const QAbstractItemModel*()>;
    explicit TableWatch(ModelOf model, QString text = {});
    bool changed();

private:
    int rowOf(const QAbstractItemModel& model);
    static QStringList texts(const QAbstractItemModel& model, int row);

    ModelOf m_model;
    QString m_text;
    int m_rows = 0;
    int m_row = -1;
    QStringList m_before;
};

// One record booked by the other till under a screen.
struct Arrival {
    double answeredMs = 0;  // from the write's start to its acknowledgement
    double shownMs = 0;     // from the acknowledgement until the table shows the record
    double heldMs = 0;      // the window's thread held at most, from the write until then
    double heldAfterMs = 0; // the same over the `afterMs` that follow
};

// Books `record` through `till` and waits until `shows` (looked at every millisecond) is true,
// then `afterMs` more; nothing when the booking failed or did not show within 30 s.
QCoro::Task<std::optional<Arrival>> arrive(OtherTill& till, OtherTill::Record record,
                                           std::function<bool()> shows, int afterMs = 300);

// The figures of the records booked under one screen.
struct Arrivals {
    QString screen;
    std::vector<Arrival> runs;
    int missed = 0; // bookings that failed or did not show
    static void printHead();
    void print() const;
};

// Books `runs` records through `till` while the screen `under` shows its table, once every
// provider has settled, each timed by arrive() until a TableWatch over that table (with `text`)
// sees it; prints the figures under `name`. False when the screen went or did not settle.
QCoro::Task<bool> bookUnder(tq::AppContext& app, OtherTill& till, OtherTill::Record record,
                            QString name, QPointer<QWidget> under, QString text, int runs);

// Gives the program a fixed printer list (a receipt printer among two) that prints nothing, so
// that the receipt printer lookup costs the same on every machine.
void fixPrinters(tq::ProviderScope& providers);

// What the user sees once the events are handled: the layout done and the window painted.
void settle(QWidget& window);

// One key as a keyboard sends it, then the events it causes.
void type(QWidget* field, Qt::Key key, const QString& text);

// One key as a scanner sends it: queued behind the keys before it, handled with them.
void queue(QWidget* field, Qt::Key key, const QString& text);

// The key that types `c` (a digit or a letter).
Qt::Key keyOf(QChar c);

// Milliseconds since `clock` started.
double since(const QElapsedTimer& clock);

// The times of one step, each run's.
struct Figures {
    const char* name;
    std::vector<double> ms;
};

// The steps' least, median and largest times, a line each, the names `nameWidth` wide; a step
// with no time is left out.
void printFigures(const std::vector<Figures>& all, int nameWidth);

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T() : values[values.size() / 2];
}

template <typename T> T percentile(std::vector<T> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return T();
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

// The whole number after `name` among the program's arguments (0 or more), or `fallback`.
int option(const char* name, int fallback);

// Every card of the dashboard shows its figures (none loads, none failed).
bool everyCardShown(const tq::DashboardBody& body);

// Waits until no provider loads any more; false after `timeoutMs`.
QCoro::Task<bool> settled(tq::ProviderScope& providers, int timeoutMs);

// What one record stored through a payment page cost.
struct Stored {
    double ms = 0;                // from "Soumettre" to the invoice shown and painted
    QMap<QString, qint64> read;   // the bytes read until then, per collection
    int requests = 0;             // the requests answered until then
    double settleMs = 0;          // from the invoice's "Annuler" until every provider settled
    double closeMs = 0;           // the window's thread held by the invoice's "Annuler"
    QMap<QString, qint64> behind; // the bytes of those reloads, per collection
    double updatedMs = -1;        // from "Soumettre" until the screen beneath shows the record
    qint64 wire = 0;              // the bytes from the store over the wire, until all settled
    bool waited = false;          // for what follows the invoice
};

// What storeThroughInvoice() waits for behind the invoice.
struct Aftermath {
    // True once the screen beneath shows the record; timed from "Soumettre" when given.
    std::function<bool()> updated;
    // False: back as soon as the invoice is closed, its updates still coming.
    bool wait = true;
    // No byte from the store for this long (and every provider settled) ends the wait.
    int quietMs = 150;
};

// Presses `submit` on the payment page that is shown, waits for the invoice it opens, then
// presses the invoice's "Annuler" and waits for what reloads or arrives behind it, as `after`
// says (when given, it must last until the end); nothing when the invoice did not come within
// 30 s or the rest within 120 s.
QCoro::Task<std::optional<Stored>> storeThroughInvoice(tq::AppContext& app, ReadMeter& meter,
                                                       QPushButton* submit,
                                                       const Aftermath* after = nullptr);

// The figures of a run of stored records, printed per `unit` ("sale", "purchase").
struct Phase {
    explicit Phase(const char* phaseName)
        : name(phaseName)
    {
    }

    const char* name;
    std::vector<double> ms;
    std::vector<qint64> bytes;
    std::vector<int> requests;
    QMap<QString, qint64> bytesBy;
    std::vector<double> settleMs;
    std::vector<double> closeMs;
    std::vector<qint64> background;
    QMap<QString, qint64> backgroundBy;
    std::vector<double> updatedMs;
    std::vector<qint64> wire;
    bool waited = false;

    void add(const Stored& stored);
    void print(const char* unit) const;
};

// Opens the payment page `Page` on `route` for `checkout`, types `received` and stores the
// record through it (storeThroughInvoice); adds its figures to `phase`. False when the page
// did not open or nothing was stored.
template <typename Page, typename Checkout>
QCoro::Task<bool> payAndStore(tq::AppContext& app, ReadMeter& meter, QString route,
                              Checkout checkout, QString received, Phase* phase,
                              const Aftermath* after = nullptr)
{
    QWidget* opened = app.router.push(route, QVariant::fromValue(checkout));
    Page* page = opened != nullptr ? opened->findChild<Page*>() : nullptr;
    if (page == nullptr)
        co_return false;
    while (!page->isReady())
        co_await pause(1);
    page->receivedField()->setText(received);
    QApplication::processEvents();
    const std::optional<Stored> stored =
        co_await storeThroughInvoice(app, meter, page->submitButton(), after);
    if (!stored)
        co_return false;
    phase->add(*stored);
    co_return true;
}

} // namespace tq::bench
