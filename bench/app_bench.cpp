/*
 * Runs the real program's window against a local store and times what a user would wait for.
 * runAppBench() starts the store and the window, then prepare() signs in or fills the store inside
 * the event loop and hands over to the bench's own AppRun, whose result becomes the exit status.
 * The other functions are the tools of such a run: meters for bytes and for a held thread, key
 * input, waits that keep the event loop turning, and printed figures. They share g_store, which
 * must be filled before a ReadMeter or a plain download uses its port or address.
 */
#include "app_bench.h"

#include "cloud/cloud_options.h"
#include "cloud/store_address.h"
#include "document/receipt_printer.h"
#include "engine/importer.h"
#include "http/store_server.h"
#include "provider/provider_scope.h"
#include "repository/freed_memory.h"
#include "ui/invoice/invoice_page.h"
#include "ui/shell/provider_slot.h"
#include "ui/report/home_screen.h"
#include "ui/my_app.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"
#include "ui/shell/theme.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QChildEvent>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QUrl>
#include <QCoroTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tq::bench {

namespace {

// Address and port are set by runAppBench() before the window is made. The pid is set only in
// startStoreProcess(), once the store has a process of its own.
BenchStore g_store;

// The store and its folder for one bench: embedded, or handed over to a process of its own.
struct Harness {
    QString folder;
    // The JSON file to import; it may stay empty when the folder already holds the bench account.
    QString shop;
    bool separate = false;
    // Given up in prepare() before a separate process takes over the same folder and port.
    std::unique_ptr<tq::store::StoreServer> server;
    // Null unless the store was separated; runAppBench() ends it after the window is gone.
    std::unique_ptr<QProcess> process;
    int runs = 5;
    // Called once the shop is ready; what it returns ends the event loop.
    AppRun run = nullptr;
};

// Runs `tallyquill-store` with `arguments` to its end; false, with its output, when it failed.
bool runStoreCommand(const QStringList& arguments)
{
    QProcess command;
    command.setProcessChannelMode(QProcess::MergedChannels);
    // No time limit, as an import may take long. waitForFinished() is also false when the program
    // could not be started, so that case ends in the same message.
    command.start(QStringLiteral(TQ_STORE_BINARY), arguments);
    if (!command.waitForFinished(-1) || command.exitStatus() != QProcess::NormalExit ||
        command.exitCode() != 0) {
        std::fprintf(stderr, "tallyquill-store %s failed: %s\n", qPrintable(arguments.join(u' ')),
                     command.readAll().constData());
        return false;
    }
    std::printf("%s", command.readAll().constData());
    return true;
}

// Starts the store's own process on the folder, on the port the program already uses.
bool startStoreProcess(Harness& h)
{
    h.process = std::make_unique<QProcess>();
    h.process->setStandardErrorFile(QProcess::nullDevice()); // its request log
    // The port must stay the same: the window already has the embedded store's address in its
    // options and is not told of a new one.
    h.process->start(QStringLiteral(TQ_STORE_BINARY),
                     {u"--data"_s, h.folder, u"--port"_s, QString::number(g_store.port)});
    // The first full line tells whether the store is up. The 30 s apply to each wait for output,
    // and the loop also ends when the process dies, which leaves a line without the expected
    // words.
    QByteArray line;
    while (!line.contains('\n') && h.process->waitForReadyRead(30000))
        line += h.process->readAllStandardOutput();
    if (!line.contains("listening on")) {
        std::fprintf(stderr, "the store did not start: %s\n", line.constData());
        return false;
    }
    g_store.pid = h.process->processId();
    std::printf("the store runs as process %lld\n", static_cast<long long>(g_store.pid));
    return true;
}

// The sign-in doubles as the test for an existing shop: if the account is there, nothing is
// imported; if not, it is created first, since the import needs its uid. A failure here leaves
// through QCoreApplication::exit(), so the code comes back from exec() in runAppBench().
QCoro::Task<void> prepare(tq::MyApp* root, Harness* h)
{
    const QString email = u"bench@tallyquill.test"_s;
    const QString password = u"bench-secret"_s;
    tq::Result<tq::AuthTokens> account = co_await root->clients().auth.signIn(email, password);
    const bool reused = bool(account);
    if (reused) {
        std::printf("the shop already in %s is used as it stands\n", qPrintable(h->folder));
    } else {
        if (h->shop.isEmpty()) {
            std::fprintf(stderr, "no bench account in %s: --shop FILE.json is needed\n",
                         qPrintable(h->folder));
            QCoreApplication::exit(2);
            co_return;
        }
        account = co_await root->clients().auth.signUp(email, password);
        if (!account) {
            std::fprintf(stderr, "sign-up refused: %s\n", qPrintable(account.error().message));
            QCoreApplication::exit(1);
            co_return;
        }
    }
    const std::string uid = account.value().uid.toStdString();
    if (h->separate) {
        // The embedded store must be gone before the import and the new process open its folder,
        // and before that process listens on its port. The account made above stays in the folder.
        h->server.reset();
        if (!reused && !runStoreCommand({u"import"_s, u"--data"_s, h->folder,
                                         QString::fromStdString(uid), h->shop})) {
            QCoreApplication::exit(1);
            co_return;
        }
        if (!startStoreProcess(*h)) {
            QCoreApplication::exit(1);
            co_return;
        }
    } else if (!reused) {
        // The tree goes beneath the uid, the same id that signInBench() later makes the active
        // database.
        std::ifstream in(h->shop.toStdString(), std::ios::binary);
        const std::size_t values = tq::store::importTree(h->server->database(), {uid}, in);
        std::printf("shop imported: %zu values\n", values);
    }
    // The peak memory from here on is the bench's own, not the import's.
    std::ofstream("/proc/self/clear_refs") << "5";
    const int status = co_await h->run(root, uid, h->runs);
    QCoreApplication::exit(status);
}

bool anyLoading(tq::ProviderScope& providers)
{
    for (tq::ProviderBase* provider : providers.all()) {
        if (provider->isLoading())
            return true;
    }
    return false;
}

} // namespace

const BenchStore& benchStore()
{
    return g_store;
}

// Reads one size from the kernel's status text and returns it in bytes; pid 0 means this process.
// The line "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152. An ended process or an unknown field
// gives 0.
qint64 processMemory(const char* field, qint64 pid)
{
    const std::string path =
        pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status";
    std::ifstream in(path);
    // The colon makes the whole field name match, not just its beginning.
    const std::string name = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) == 0)
            return std::stoll(line.substr(name.size())) * 1024;
    }
    return 0;
}

// Counts what the kernel received from the store's port, by looking at this process's sockets
// about every 2 ms on a thread of its own, so a busy window does not delay the count. The first
// look runs before the thread exists and later ones only on it, which is why m_seen needs no lock.
WireMeter::WireMeter(int storePort)
    : m_port(storePort)
{
    m_clock.start();
    look();
    m_total = 0; // what the connections had received before counts as seen
    m_thread = std::thread([this] {
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            look();
        }
    });
}

WireMeter::~WireMeter()
{
    // The thread uses this object's members, so it has to be joined before they go; that takes at
    // most one sleep and one look.
    m_stop = true;
    m_thread.join();
}

// Time since the last look that found new bytes, so it is no finer than the 2 ms between looks.
double WireMeter::quietMs() const
{
    return static_cast<double>(m_clock.nsecsElapsed() - m_lastNs.load()) / 1e6;
}

// The kernel gives a running total per connection, so each pass adds only the growth since the
// pass before: 1000 bytes then 1600 adds 600. A connection not seen before adds its whole total.
void WireMeter::look()
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return;
    QHash<quint64, qint64> seen;
    qint64 added = 0;
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        struct stat st {};
        // Passes over "." and "..", files, pipes and the descriptor of the directory being read.
        if (entry->d_name[0] == '.' || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // Fails for sockets without a peer, such as one that listens.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        int port = 0;
        if (peer.ss_family == AF_INET)
            port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
        if (port != m_port) // the embedded store's own side has the till's port as its peer
            continue;
        tcp_info info{};
        socklen_t infoLength = sizeof info;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLength) != 0)
            continue;
        const qint64 received = static_cast<qint64>(info.tcpi_bytes_received);
        // Keyed by inode, because descriptor numbers are soon used again. Should an inode come
        // back with a smaller total, the difference would be negative and is held at 0.
        added += std::max<qint64>(0, received - m_seen.value(st.st_ino, 0));
        seen.insert(st.st_ino, received);
    }
    ::closedir(fds);
    // Replaced as a whole, so closed connections drop out of the map.
    m_seen = std::move(seen);
    if (added > 0) {
        m_total += added;
        m_lastNs = m_clock.nsecsElapsed();
    }
}

// Measures how long the event loop was held: a 1 ms timer ticks in it, and the longest gap between
// two ticks is kept. A handler that runs for 40 ms delays the next tick by about that much; an
// idle loop still shows about 1 ms.
BlockMeter::BlockMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_longest = std::max(m_longest, since(m_last));
        m_last.start();
    });
}

void BlockMeter::start()
{
    m_longest = 0;
    m_last.start();
    m_timer.start();
}

double BlockMeter::stop()
{
    m_timer.stop();
    // The gap still open counts too; without it, work that let no tick through since start() would
    // show as 0.
    return std::max(m_longest, since(m_last));
}

// Turns the names made by ReadMeter::collectionOf() back into plain collection names, each once:
// "Sales" and "Sales (stream)" give one "Sales", and names in parentheses, which stand for no
// collection, are left out.
QStringList collectionsOf(const QMap<QString, qint64>& read)
{
    QStringList names;
    for (auto it = read.begin(); it != read.end(); ++it) {
        QString name = it.key();
        if (name.startsWith(u'('))
            continue;
        name.remove(u" (stream)"_s);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

// Downloads the same collections with curl, as a measure of the store without the program. The
// time includes curl's own start, and the calling thread is blocked until it ends. On failure it
// returns -1 and leaves `bytes` as it was.
double plainGet(const QString& node, const QString& token, const QStringList& collections,
                bool parallel, QList<qint64>* bytes)
{
    // curl prints one line with the size for each address; those lines are read back below.
    QStringList arguments{u"-s"_s, u"-w"_s, u"%{size_download}\\n"_s};
    if (parallel)
        arguments << u"-Z"_s << u"--parallel-immediate"_s << u"--parallel-max"_s << u"20"_s;
    for (const QString& name : collections) {
        QUrl url = tq::StoreAddress::collection(g_store.address, node, name);
        // The token is encoded first and set in strict mode, so that a character such as & or + in
        // it cannot be taken for part of the query's syntax.
        url.setQuery(u"auth="_s + QString::fromLatin1(QUrl::toPercentEncoding(token)),
                     QUrl::StrictMode);
        // curl pairs each -o with one address, so it is repeated for every collection.
        arguments << u"-o"_s << u"/dev/null"_s << url.toString(QUrl::FullyEncoded);
    }
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(u"curl"_s, arguments);
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    const double ms = since(clock);
    // In parallel, curl writes a line as each download ends, so the sizes need not follow the
    // order of `collections`.
    bytes->clear();
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            bytes->append(line.trimmed().toLongLong());
    }
    return ms;
}

// Takes the node and the map by value, since the caller's may be gone after the wait for the
// token. Without a token or a collection to fetch it gives -1, like a failed plainGet().
QCoro::Task<double> plainGetOf(tq::AppContext& app, QString node, QMap<QString, qint64> read)
{
    const QStringList collections = collectionsOf(read);
    const tq::Result<QString> token = co_await app.session.idToken();
    if (!token || collections.isEmpty())
        co_return -1.0;
    QList<qint64> bytes;
    co_return plainGet(node, token.value(), collections, true, &bytes);
}

const QAbstractItemModel* shownTable(const QWidget* screen)
{
    if (screen == nullptr)
        return nullptr;
    for (const QTableView* table : screen->findChildren<QTableView*>()) {
        if (table->isVisible() && table->model() != nullptr)
            return table->model();
    }
    return nullptr;
}

// Keeps the row count and the texts of the row showing `text` as they are now, so it must be made
// before the booking it is to notice.
TableWatch::TableWatch(ModelOf model, QString text)
    : m_model(std::move(model))
    , m_text(std::move(text))
{
    const QAbstractItemModel* shown = m_model();
    if (shown == nullptr)
        return;
    m_rows = shown->rowCount();
    if (!m_text.isEmpty()) {
        m_row = rowOf(*shown);
        if (m_row >= 0)
            m_before = texts(*shown, m_row);
        else
            std::fprintf(stderr, "no row shows \"%s\": only a row more will count\n",
                         qPrintable(m_text));
    }
}

// True when there are more rows than at the start or, if a text was given and found, when its row
// reads differently. Fewer rows, a missing table or a row no longer found do not count as a
// change.
bool TableWatch::changed()
{
    const QAbstractItemModel* shown = m_model();
    if (shown == nullptr)
        return false;
    if (shown->rowCount() > m_rows)
        return true;
    if (m_text.isEmpty() || m_before.isEmpty())
        return false;
    const int row = rowOf(*shown);
    return row >= 0 && texts(*shown, row) != m_before;
}

// Compares whole cell texts and remembers the row in m_row. The remembered row is tried first
// because arrive() may ask every millisecond, and a full scan of a long table would itself hold
// the window's thread.
int TableWatch::rowOf(const QAbstractItemModel& model)
{
    const auto holds = [this, &model](int row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            if (model.index(row, column).data().toString() == m_text)
                return true;
        }
        return false;
    };
    // The row found before, unless the table moved it.
    if (m_row >= 0 && m_row < model.rowCount() && holds(m_row))
        return m_row;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (holds(row))
            return m_row = row;
    }
    return -1;
}

QStringList TableWatch::texts(const QAbstractItemModel& model, int row)
{
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells.append(model.index(row, column).data().toString());
    return cells;
}

// Has the other till write a record and measures, on one clock, when it was acknowledged, when
// `shows` first saw it, and how long the window's thread was held before and after that. Gives
// nothing when the write is not answered with 200 or the record stays unseen.
QCoro::Task<std::optional<Arrival>> arrive(OtherTill& till, OtherTill::Record record,
                                           std::function<bool()> shows, int afterMs)
{
    Arrival arrival;
    QElapsedTimer clock;
    clock.start();
    // Starting from 0 makes the first gap take in till.start() itself.
    double last = 0;
    double shownAt = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const double now = since(clock);
        // The timer is due every millisecond, so a longer gap is time in which the thread did
        // something else. The time spent in shows() falls into the next gap, so that check has to
        // be quick.
        const double held = now - last;
        last = now;
        if (shownAt >= 0) {
            arrival.heldAfterMs = std::max(arrival.heldAfterMs, held);
            return;
        }
        arrival.heldMs = std::max(arrival.heldMs, held);
        // Read again after shows(), so the time of the check is included.
        if (shows())
            shownAt = since(clock);
    });
    till.start(record, clock);
    tick.start();
    // Goes on for afterMs once the record shows, to catch the work that follows; 30 s from the
    // start end it in either case.
    while (shownAt < 0 || since(clock) < shownAt + afterMs) {
        co_await pause(5);
        if (clock.elapsed() > 30000)
            break;
    }
    tick.stop();
    // The record can show before the answer is in, and status() and answeredMs() are read only
    // after it.
    while (!till.answered())
        co_await pause(1);
    if (till.status() != 200) {
        std::fprintf(stderr, "the other till's booking was answered %d\n", till.status());
        co_return std::nullopt;
    }
    if (shownAt < 0) {
        std::fprintf(stderr, "the record did not show within 30 s\n");
        co_return std::nullopt;
    }
    arrival.answeredMs = till.answeredMs();
    // Counted from the acknowledgement, so it can be negative: shown at 80 ms and acknowledged at
    // 30 ms gives 50, acknowledged at 95 ms gives -15.
    arrival.shownMs = shownAt - arrival.answeredMs;
    co_return arrival;
}

// Repeats the booking under one screen and prints the figures. False means the screen was gone or
// did not finish loading within 120 s; a booking that did not show still returns true and is
// printed as missed.
QCoro::Task<bool> bookUnder(tq::AppContext& app, OtherTill& till, OtherTill::Record record,
                            QString name, QPointer<QWidget> under, QString text, int runs)
{
    if (under.isNull() || !co_await settled(app.providers, 120000))
        co_return false;
    co_await pause(500);
    Arrivals figures{name, {}};
    for (int i = 0; i < runs; ++i) {
        // A new watch for each run, since the booking before has changed the table. It is shared
        // so that copies of the function look at the same one, and the QPointer makes a closed
        // screen read as having no table.
        auto watch =
            std::make_shared<TableWatch>([under] { return shownTable(under.data()); }, text);
        const std::function<bool()> shows = [watch] {
            return watch->changed();
        };
        const std::optional<Arrival> arrival = co_await arrive(till, record, shows);
        if (!arrival) {
            ++figures.missed; // the rest would not show either
            break;
        }
        figures.runs.push_back(*arrival);
        co_await pause(200);
    }
    figures.print();
    co_return true;
}

void Arrivals::print() const
{
    if (missed > 0)
        std::printf("%-28s %d booking(s) did not show\n", qPrintable(screen), missed);
    // Needed before the figures below: the largest value of an empty list cannot be read.
    if (runs.empty())
        return;
    std::vector<double> answered, shown, held, after;
    for (const Arrival& a : runs) {
        answered.push_back(a.answeredMs);
        shown.push_back(a.shownMs);
        held.push_back(a.heldMs);
        after.push_back(a.heldAfterMs);
    }
    const auto most = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    std::printf("%-28s %4zu %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f\n", qPrintable(screen),
                runs.size(), median(answered), median(shown), most(shown), median(held), most(held),
                median(after), most(after));
    // Every run by itself, so that a slow first one or a steady rise can be told from the median.
    std::printf("%-28s held, in order:", "");
    for (const double ms : held)
        std::printf(" %.1f", ms);
    std::printf("\n");
}

void Arrivals::printHead()
{
    std::printf("\n%-28s %4s %9s %9s %9s %9s %9s %9s %9s\n", "another till's record under", "runs",
                "acked ms", "shown ms", "max", "held ms", "max", "after ms", "max");
    std::printf("  (acked: the PATCH from its start; shown: from the acknowledgement until the "
                "table shows it; held: the window's thread, from the write until shown; after: "
                "the same over the 300 ms that follow; medians)\n");
}

// Provides two made-up printers and a print function that reports success without printing, so no
// run depends on the printers of this machine.
void fixPrinters(tq::ProviderScope& providers)
{
    new tq::LoadPrinter(
        [] {
            return QList<tq::PrinterDesc>{{u"Bureau"_s, u"HP LaserJet"_s, true, true},
                                          {u"Caisse"_s, u"EPSON TM-T20"_s, false, true}};
        },
        [](const QString&, const tq::TicketContent&) { return tq::Result<tq::Done>(tq::Done{}); },
        &providers);
}

// Handles the waiting events, then paints at once, so that a time taken around it includes the
// painting.
void settle(QWidget& window)
{
    QApplication::processEvents();
    window.repaint();
}

// Sends the key straight to the field, whether or not it has the focus, and returns once the
// events it caused are handled. Contrast queue(), which returns before anything is handled.
void type(QWidget* field, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
    QApplication::processEvents();
}

// The keys wait in the event queue in order, so several can pile up while the thread is busy. Qt
// deletes posted events, hence the `new` without a delete.
void queue(QWidget* field, Qt::Key key, const QString& text)
{
    QApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// Qt numbers the plain letters and digits like their characters, letters in upper case: 'a' gives
// Key_A, '7' gives Key_0 + 7.
Qt::Key keyOf(QChar c)
{
    return c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key(c.toUpper().unicode());
}

double since(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void printFigures(const std::vector<Figures>& all, int nameWidth)
{
    std::printf("\n%-*s %10s %10s %10s\n", nameWidth, "step", "min ms", "median ms", "max ms");
    for (const Figures& f : all) {
        if (f.ms.empty())
            continue;
        std::printf("%-*s %10.1f %10.1f %10.1f\n", nameWidth, f.name,
                    *std::min_element(f.ms.begin(), f.ms.end()), median(f.ms),
                    *std::max_element(f.ms.begin(), f.ms.end()));
    }
}

// "--name 12" gives 12 and an absent option gives the fallback. An option without a number after
// it, or with a negative one, gives 0, not the fallback.
int option(const char* name, int fallback)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QString::fromLatin1(name));
    return at < 0 ? fallback : std::max(0, arguments.value(at + 1).toInt());
}

// A card for which the body has no slot is passed over; one that has a slot must show its content.
bool everyCardShown(const tq::DashboardBody& body)
{
    using Card = tq::DashboardBody::Card;
    for (Card card :
         {Card::TotalSales, Card::TotalPurchases, Card::Customers, Card::LastSales, Card::LastDues,
          Card::LastPurchases, Card::TopProducts, Card::TopCustomers, Card::Inventory}) {
        const tq::ProviderSlot* slot = body.slot(card);
        if (slot != nullptr && slot->shown() != tq::ProviderSlot::Shown::Card)
            return false;
    }
    return true;
}

// Looks before it waits, so loads must have been started by the caller: with none under way it is
// true at once. It tells that loading ended, not that it succeeded.
QCoro::Task<bool> settled(tq::ProviderScope& providers, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (anyLoading(providers)) {
        co_await pause(1);
        if (clock.elapsed() > timeoutMs)
            co_return false;
    }
    co_return true;
}

// Submits one record through the real button and measures up to the painted invoice, then the
// closing of that invoice and, if asked, everything loaded behind it. Gives nothing when the
// invoice does not open within 30 s or the rest does not settle within 120 s.
QCoro::Task<std::optional<Stored>> storeThroughInvoice(tq::AppContext& app, ReadMeter& meter,
                                                       QPushButton* submit, const Aftermath* after)
{
    // Copied: a temporary's lifetime across a suspension is better not relied on.
    const Aftermath wanted = after != nullptr ? *after : Aftermath{};
    Stored stored;
    meter.reset();
    // What was read when the invoice opens; the reloads it starts come after.
    QObject context;
    // Tied to `context`, so that the connection ends with this function, whose local `stored` it
    // writes to.
    QObject::connect(&app.router, &tq::Router::currentChanged, &context,
                     [&meter, &stored](QWidget* shown) {
                         if (qobject_cast<tq::InvoicePage*>(shown) != nullptr) {
                             stored.read = meter.byCollection();
                             stored.requests = meter.requests();
                         }
                     });
    QElapsedTimer clock;
    clock.start();
    // The screen beneath looked at every millisecond, whatever the invoice is doing.
    const std::function<bool()> updated = wanted.updated;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(1);
    if (updated) {
        QObject::connect(&look, &QTimer::timeout, &context, [&stored, &updated, &clock, &look] {
            // A negative time means not seen yet; only the first sighting is kept, then the timer
            // stops.
            if (stored.updatedMs < 0 && updated()) {
                stored.updatedMs = since(clock);
                look.stop();
            }
        });
        look.start();
    }
    submit->click();
    tq::InvoicePage* invoice = nullptr;
    // Checked before the first wait, as the click may already have opened the invoice.
    while ((invoice = qobject_cast<tq::InvoicePage*>(app.router.current())) == nullptr) {
        co_await pause(0);
        if (clock.elapsed() > 30000)
            co_return std::nullopt;
    }
    // Layout and painting are forced here, so the time taken next is that of an invoice on the
    // screen.
    QApplication::processEvents();
    invoice->repaint();
    stored.ms = since(clock);

    // What reloads or arrives behind the invoice, until it has all come.
    QElapsedTimer background;
    background.start();
    invoice->button(u"Annuler"_s)->click();
    // Only the click's own work; loads it starts go on afterwards and are timed below.
    stored.closeMs = since(background);
    if (!wanted.wait) {
        stored.wire = meter.wire();
        co_return stored;
    }
    stored.waited = true;
    double lastBusy = 0;
    while (true) {
        const bool loading = anyLoading(app.providers);
        if (loading)
            lastBusy = since(background);
        const bool shown = !updated || stored.updatedMs >= 0;
        // All three must hold: no provider loading, the screen beneath updated if that was asked
        // for, and no bytes for quietMs. The quiet time covers streams, which can receive while no
        // provider says it is loading.
        if (!loading && shown && meter.quietMs() >= wanted.quietMs)
            break;
        if (background.elapsed() > 120000)
            co_return std::nullopt;
        co_await pause(1);
    }
    // Leaves out the quiet wait itself. With 900 ms passed and 300 quiet, the last bytes came at
    // 600; a provider still loading at 650 makes it 650. If nothing came after the closing,
    // lastBusy keeps it from going below 0.
    stored.settleMs = std::max(lastBusy, since(background) - meter.quietMs());
    for (auto it = meter.byCollection().begin(); it != meter.byCollection().end(); ++it) {
        // The meter was not reset in between, so what the invoice had read is taken off: 1200 now
        // less 1000 then leaves 200 behind it.
        const qint64 behind = it.value() - stored.read.value(it.key());
        if (behind > 0)
            stored.behind[it.key()] = behind;
    }
    stored.wire = meter.wire();
    co_return stored;
}

// Adds one entry per record to each list, which lets print() divide by ms.size(). Only updatedMs
// can be shorter, for records whose screen beneath was not seen to change.
void Phase::add(const Stored& stored)
{
    ms.push_back(stored.ms);
    qint64 sum = 0;
    for (auto it = stored.read.begin(); it != stored.read.end(); ++it) {
        bytesBy[it.key()] += it.value();
        sum += it.value();
    }
    bytes.push_back(sum);
    requests.push_back(stored.requests);
    settleMs.push_back(stored.settleMs);
    closeMs.push_back(stored.closeMs);
    qint64 behind = 0;
    for (auto it = stored.behind.begin(); it != stored.behind.end(); ++it) {
        backgroundBy[it.key()] += it.value();
        behind += it.value();
    }
    background.push_back(behind);
    if (stored.updatedMs >= 0)
        updatedMs.push_back(stored.updatedMs);
    waited = waited || stored.waited;
    wire.push_back(stored.wire);
}

void Phase::print(const char* unit) const
{
    if (ms.empty())
        return;
    // A mean over all records, even those that did not read the collection: 3000 bytes over 4
    // records gives 750. The division relies on the check for an empty phase above.
    const auto perRecord = [this](qint64 total) {
        return total / qint64(ms.size());
    };
    std::printf("\n%s: %zu %ss\n", name, ms.size(), unit);
    std::printf("  Soumettre -> invoice shown: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                median(ms), percentile(ms, 0.9), *std::max_element(ms.begin(), ms.end()));
    std::printf("  read until the invoice shows: median %lld bytes in %d requests\n",
                static_cast<long long>(median(bytes)), median(requests));
    for (auto it = bytesBy.begin(); it != bytesBy.end(); ++it)
        std::printf("    %-24s %12lld bytes per %s\n", qPrintable(it.key()),
                    static_cast<long long>(perRecord(it.value())), unit);
    if (waited)
        std::printf("  behind the invoice until settled: median %.1f ms, median %lld bytes per "
                    "%s\n",
                    median(settleMs), static_cast<long long>(median(background)), unit);
    for (auto it = backgroundBy.begin(); it != backgroundBy.end(); ++it)
        std::printf("    %-32s %12lld bytes per %s\n", qPrintable(it.key()),
                    static_cast<long long>(perRecord(it.value())), unit);
    std::printf("  the invoice's Annuler (a fresh screen, the one beneath shown in passing): "
                "window's thread held median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                median(closeMs), percentile(closeMs, 0.9),
                *std::max_element(closeMs.begin(), closeMs.end()));
    if (!updatedMs.empty())
        std::printf("  Soumettre -> the screen beneath updated: median %.1f ms, p90 %.1f ms, max "
                    "%.1f ms (%zu of %zu)\n",
                    median(updatedMs), percentile(updatedMs, 0.9),
                    *std::max_element(updatedMs.begin(), updatedMs.end()), updatedMs.size(),
                    ms.size());
    // Answers are the bodies ReadMeter counted, before and behind the invoice; the wire figure is
    // what the connections received, HTTP headers included.
    qint64 answers = 0;
    for (qint64 b : bytes)
        answers += b;
    for (qint64 b : background)
        answers += b;
    qint64 wired = 0;
    for (qint64 b : wire)
        wired += b;
    std::printf("  all read per %s%s: %lld bytes of answers, %lld bytes on the wire (mean); "
                "on the wire median %lld, max %lld\n",
                unit, waited ? "" : " until its invoice closed",
                static_cast<long long>(perRecord(answers)),
                static_cast<long long>(perRecord(wired)), static_cast<long long>(median(wire)),
                static_cast<long long>(*std::max_element(wire.begin(), wire.end())));
}

// Uses the account that prepare() signed in or created, so the two must keep the same credentials.
// The uid becomes the active database, and with it the shop that the screens load.
QCoro::Task<bool> signInBench(tq::MyApp* root, std::string uid)
{
    tq::AppContext& app = root->context();
    tq::Result<tq::AuthTokens> tokens =
        co_await root->clients().auth.signIn(u"bench@tallyquill.test"_s, u"bench-secret"_s);
    if (!tokens) {
        std::fprintf(stderr, "sign-in refused: %s\n", qPrintable(tokens.error().message));
        co_return false;
    }
    app.session.signedIn(tokens.value());
    tq::SignInState::Values values;
    values.email = u"bench@tallyquill.test"_s;
    values.activeDatabaseId = QString::fromStdString(uid);
    app.state.commitSignIn(values, true);
    co_return true;
}

// Opens one screen as the first after a sign-in. The printers are replaced and the streams
// followed before the route is pushed, so that its loads meet both.
QCoro::Task<bool> openAlone(tq::MyApp* root, std::string uid, ReadMeter& meter, QString route,
                            const char* screen)
{
    tq::AppContext& app = root->context();
    fixPrinters(app.providers);
    const bool signedIn = co_await signInBench(root, uid);
    if (!signedIn)
        co_return false;
    meter.followStreamsOf(app.providers);
    app.router.resetTo(QStringLiteral("/login"));
    app.router.push(route);
    // settled() is also true after a failed load, so the product and customer data are checked as
    // well.
    if (!co_await settled(app.providers, 60000) || !app.providers.productProvider.data() ||
        !app.providers.allCustomerProvider.data()) {
        std::fprintf(stderr, "the %s did not load\n", screen);
        co_return false;
    }
    co_return true;
}

// The event loop keeps running meanwhile, which the window and its replies need; pause(0) gives it
// one turn.
QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Brings the providers back to their unloaded state, so that the next screen has to read from the
// store again.
void forgetEverything(tq::AppContext& app)
{
    app.router.dropKeptPages();
    // Gone now, so that no kept page watches a provider while it is forgotten.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (tq::ProviderBase* provider : app.providers.all())
        provider->reset();
}

QCoro::Task<void> forgetAll(tq::AppContext& app)
{
    // Lets deferred work from the last step run before the reset, and that of the reset before the
    // next step.
    co_await pause(100);
    forgetEverything(app);
    co_await pause(100);
}

// Returns 2 when neither a shop nor a folder is given, otherwise the status with which the event
// loop was left.
int runAppBench(int argc, char** argv, const char* program, AppRun run)
{
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // leaves this machine's settings alone
    const QStringList arguments = QCoreApplication::arguments();
    const auto value = [&arguments](const QString& name) {
        const qsizetype at = arguments.indexOf(name);
        return at < 0 ? QString() : arguments.value(at + 1);
    };
    QTemporaryDir temporary; // outlives the store on it
    Harness h;
    h.shop = value(u"--shop"_s);
    h.folder = value(u"--data"_s);
    h.separate = arguments.contains(u"--separate-store"_s);
    // Five runs by default; 0 or a word that is no number becomes 1, so that a bench has at least
    // one figure.
    h.runs = value(u"--runs"_s).isEmpty() ? 5 : std::max(1, value(u"--runs"_s).toInt());
    h.run = run;
    if (h.shop.isEmpty() && h.folder.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s --shop FILE.json [--data DIR] [--separate-store] [--runs N]\n",
                     program);
        return 2;
    }

    if (h.folder.isEmpty())
        h.folder = temporary.filePath(u"store"_s);
    // Made absolute because the store's own process is given the same path.
    h.folder = QDir(h.folder).absolutePath();
    tq::store::StoreSettings settings;
    settings.dataDir = h.folder.toStdString();
    h.server = std::make_unique<tq::store::StoreServer>(settings);
    tq::boundFreedMemory(); // as the program does, once its store is started
    g_store.address = QString::fromStdString(h.server->address());
    g_store.port = h.server->port();

    tq::CloudOptions options = tq::CloudOptions::fromBuildAndEnvironment();
    options.databaseUrl = g_store.address;
    // The embedded store answers sign-ins too, so both addresses are the same.
    options.authUrl = options.databaseUrl;
    options.projectId = QString::fromStdString(settings.auth.projectId);
    options.apiKey = u"local"_s;

    tq::theme::install(application);
    int status = 0;
    {
        // Lives in a block of its own, so the window and its connections are gone before the
        // store's process is told to stop.
        tq::MyApp root(options);
        root.window().resize(1440, 900);
        root.start();

        // Waits for exec(), because an exit() called before the loop runs would have no effect.
        QTimer::singleShot(0, &root.window(), [&root, &h] {
            // A QCoro task starts at once and goes on after its Task object is dropped; `root` and
            // `h` outlive the loop it runs in.
            QCoro::Task<void> task = prepare(&root, &h);
            Q_UNUSED(task)
        });
        status = QApplication::exec();
    }
    if (h.process) {
        h.process->terminate();
        h.process->waitForFinished(30000);
    }
    return status;
}

// Counts bytes in two ways: by collection from the replies of the followed network managers, and
// in total from the sockets through m_wire.
ReadMeter::ReadMeter(QNetworkAccessManager& network)
    : m_wire(g_store.port)
{
    followNetwork(&network);
}

// Keeps a reference to the scope and asks it again every 20 ms, as live collections may make
// managers later; the scope must therefore outlast that timer.
void ReadMeter::followStreamsOf(tq::ProviderScope& providers)
{
    // The providers' streams may have network accesses of their own (kept by the live
    // collections); a build without them has nothing more to follow.
    m_streamNetworks = [&providers]() -> QList<QNetworkAccessManager*> {
        // Generic on purpose: `requires` turns a missing member into false only when the type is a
        // template parameter, otherwise it would not compile.
        const auto networksOf = [](auto& scope) -> QList<QNetworkAccessManager*> {
            if constexpr (requires { scope.live.streamNetworks(); })
                return scope.live.streamNetworks();
            else
                return {};
        };
        return networksOf(providers);
    };
    if (m_lookForNetworks == nullptr) {
        m_lookForNetworks = new QTimer(this);
        m_lookForNetworks->setInterval(20);
        connect(m_lookForNetworks, &QTimer::timeout, this, &ReadMeter::lookForNetworks);
        m_lookForNetworks->start();
    }
    lookForNetworks();
}

void ReadMeter::lookForNetworks()
{
    if (!m_streamNetworks)
        return;
    for (QNetworkAccessManager* network : m_streamNetworks())
        followNetwork(network);
}

// Called again and again for the same managers, so one already followed is left alone; a second
// connection would count its replies twice.
void ReadMeter::followNetwork(QNetworkAccessManager* network)
{
    // Pointers to deleted managers have become null and are cleared out here.
    m_networks.removeAll(QPointer<QNetworkAccessManager>());
    for (const QPointer<QNetworkAccessManager>& followed : std::as_const(m_networks)) {
        if (followed == network)
            return;
    }
    m_networks.append(network);
    network->installEventFilter(this);
    connect(network, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply* reply) { count(reply); });
    // Replies it made before it was followed: what they have received counts from now.
    for (QNetworkReply* reply : network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        follow(reply);
}

// m_received is kept, so a stream still open adds only what comes from now on: 5000 bytes told
// before and 5200 later count as 200.
void ReadMeter::reset()
{
    lookForNetworks();
    m_bytes.clear();
    m_requests = 0;
    m_wireAtReset = m_wire.total();
}

qint64 ReadMeter::total() const
{
    qint64 sum = 0;
    for (qint64 b : m_bytes)
        sum += b;
    return sum;
}

bool ReadMeter::eventFilter(QObject* watched, QEvent* event)
{
    // A reply is made as a child of the manager; it is a reply once its making is done.
    if (event->type() == QEvent::ChildAdded) {
        // The pointer turns null if the child is deleted before that turn comes, and follow()
        // ignores a null.
        QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
        QTimer::singleShot(0, this, [this, child] { follow(child); });
    }
    return QObject::eventFilter(watched, event);
}

void ReadMeter::follow(QObject* child)
{
    auto* reply = qobject_cast<QNetworkReply*>(child);
    // A reply already in the map is not connected twice.
    if (reply == nullptr || reply->isFinished() || m_received.contains(reply))
        return;
    m_received.insert(reply, 0);
    m_bytes[collectionOf(reply)]; // named from its start, even before its first bytes are told
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64) { progress(reply, received); });
}

// Qt tells the running total of the reply, so only the growth is added. Progress told after
// count() has taken the reply out is ignored.
void ReadMeter::progress(QNetworkReply* reply, qint64 received)
{
    const auto at = m_received.find(reply);
    if (at == m_received.end() || received <= at.value())
        return;
    m_bytes[collectionOf(reply)] += received - at.value();
    at.value() = received;
}

// The collection is the second part of the path: "/shop/Sales.json" gives "Sales". A request on
// the node itself has no second part and is named "(the update)", the form collectionsOf() leaves
// out.
QString ReadMeter::collectionOf(const QNetworkReply* reply)
{
    const QStringList segments =
        reply->url().path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    QString collection = segments.value(1, u"(the update)"_s);
    if (collection.endsWith(u".json"_s))
        collection.chop(5);
    if (reply->request().rawHeader("Accept").contains("text/event-stream"))
        collection += u" (stream)"_s;
    return collection;
}

// Adds what progress() was not told: a length of 1200 with 1000 counted adds 200, and a reply
// without a length adds nothing. Taking the reply out of the map also keeps a later one at the
// same address from inheriting its count. Requests are counted as they finish, so an open stream
// is not among them.
void ReadMeter::count(QNetworkReply* reply)
{
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 counted = m_received.take(reply);
    if (length > counted)
        m_bytes[collectionOf(reply)] += length - counted;
    ++m_requests;
}

} // namespace tq::bench
