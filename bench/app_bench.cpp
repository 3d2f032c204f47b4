#include "app_bench.h"

#include "cloud/cloud_options.h"
#include "document/receipt_printer.h"
#include "engine/importer.h"
#include "http/store_server.h"
#include "provider/provider_scope.h"
#include "ui/invoice/invoice_page.h"
#include "ui/my_app.h"
#include "ui/shell/app_context.h"
#include "ui/shell/router.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QCoroTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace Qt::StringLiterals;

namespace tq::bench {

namespace {

QCoro::Task<void> prepare(tq::MyApp* root, tq::store::StoreServer* server, QString shop, int runs,
                          AppRun run)
{
    tq::AppContext& app = root->context();
    tq::Result<tq::AuthTokens> account =
        co_await app.auth.signUp(u"bench@tallyquill.test"_s, u"bench-secret"_s);
    if (!account) {
        std::fprintf(stderr, "sign-up refused: %s\n", qPrintable(account.error().message));
        QCoreApplication::exit(1);
        co_return;
    }
    const std::string uid = account.value().uid.toStdString();
    std::ifstream in(shop.toStdString(), std::ios::binary);
    const std::size_t values = tq::store::importTree(server->database(), {uid}, in);
    std::printf("shop imported: %zu values\n", values);
    const int status = co_await run(root, uid, runs);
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

void settle(QWidget& window)
{
    QApplication::processEvents();
    window.repaint();
}

void type(QWidget* field, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
    QApplication::processEvents();
}

void queue(QWidget* field, Qt::Key key, const QString& text)
{
    QApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

Qt::Key keyOf(QChar c)
{
    return c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key(c.toUpper().unicode());
}

double since(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int option(const char* name, int fallback)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QString::fromLatin1(name));
    return at < 0 ? fallback : std::max(0, arguments.value(at + 1).toInt());
}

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

QCoro::Task<std::optional<Stored>> storeThroughInvoice(tq::AppContext& app, ReadMeter& meter,
                                                       QPushButton* submit)
{
    Stored stored;
    meter.reset();
    // What was read when the invoice opens; the reloads it starts come after.
    QObject context;
    QObject::connect(&app.router, &tq::Router::currentChanged, &context,
                     [&meter, &stored](QWidget* shown) {
                         if (qobject_cast<tq::InvoicePage*>(shown) != nullptr) {
                             stored.read = meter.byCollection();
                             stored.requests = meter.requests();
                         }
                     });
    QElapsedTimer clock;
    clock.start();
    submit->click();
    tq::InvoicePage* invoice = nullptr;
    while ((invoice = qobject_cast<tq::InvoicePage*>(app.router.current())) == nullptr) {
        co_await pause(0);
        if (clock.elapsed() > 30000)
            co_return std::nullopt;
    }
    QApplication::processEvents();
    invoice->repaint();
    stored.ms = since(clock);

    // What reloads behind the invoice, until it has all come.
    QElapsedTimer background;
    background.start();
    invoice->button(u"Annuler"_s)->click();
    if (!co_await settled(app.providers, 120000))
        co_return std::nullopt;
    stored.settleMs = since(background);
    for (auto it = meter.byCollection().begin(); it != meter.byCollection().end(); ++it) {
        const qint64 after = it.value() - stored.read.value(it.key());
        if (after > 0)
            stored.behind[it.key()] = after;
    }
    co_return stored;
}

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
    qint64 behind = 0;
    for (auto it = stored.behind.begin(); it != stored.behind.end(); ++it) {
        backgroundBy[it.key()] += it.value();
        behind += it.value();
    }
    background.push_back(behind);
}

void Phase::print(const char* unit) const
{
    if (ms.empty())
        return;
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
    std::printf("  background reloads: median %.1f ms, median %lld bytes per %s\n",
                median(settleMs), static_cast<long long>(median(background)), unit);
    for (auto it = backgroundBy.begin(); it != backgroundBy.end(); ++it)
        std::printf("    %-24s %12lld bytes per %s\n", qPrintable(it.key()),
                    static_cast<long long>(perRecord(it.value())), unit);
}

QCoro::Task<bool> signInBench(tq::MyApp* root, std::string uid)
{
    tq::AppContext& app = root->context();
    tq::Result<tq::AuthTokens> tokens =
        co_await app.auth.signIn(u"bench@tallyquill.test"_s, u"bench-secret"_s);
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

QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

int runAppBench(int argc, char** argv, const char* program, AppRun run)
{
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // leaves this machine's settings alone
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype shopAt = arguments.indexOf(u"--shop"_s);
    const qsizetype runsAt = arguments.indexOf(u"--runs"_s);
    const QString shop = shopAt < 0 ? QString() : arguments.value(shopAt + 1);
    const int runs = runsAt < 0 ? 5 : std::max(1, arguments.value(runsAt + 1).toInt());
    if (shop.isEmpty()) {
        std::fprintf(stderr, "usage: %s --shop FILE.json [--runs N]\n", program);
        return 2;
    }

    QTemporaryDir folder;
    tq::store::StoreSettings settings;
    settings.dataDir = folder.filePath(u"store"_s).toStdString();
    tq::store::StoreServer server(settings);

    tq::CloudOptions options = tq::CloudOptions::fromBuildAndEnvironment();
    options.databaseUrl = QString::fromStdString(server.address());
    options.authUrl = options.databaseUrl;
    options.projectId = QString::fromStdString(settings.auth.projectId);
    options.apiKey = u"local"_s;

    tq::theme::install(application);
    tq::MyApp root(options);
    root.window().resize(1440, 900);
    root.start();

    QTimer::singleShot(0, &root.window(), [&root, &server, shop, runs, run] {
        QCoro::Task<void> task = prepare(&root, &server, shop, runs, run);
        Q_UNUSED(task)
    });
    return QApplication::exec();
}

ReadMeter::ReadMeter(QNetworkAccessManager& network)
{
    network.installEventFilter(this);
    connect(&network, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply* reply) { count(reply); });
}

void ReadMeter::reset()
{
    m_bytes.clear();
    m_requests = 0;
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
        QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
        QTimer::singleShot(0, this, [this, child] { follow(child); });
    }
    return QObject::eventFilter(watched, event);
}

void ReadMeter::follow(QObject* child)
{
    auto* reply = qobject_cast<QNetworkReply*>(child);
    if (reply == nullptr)
        return;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64) { m_received[reply] = received; });
}

void ReadMeter::count(QNetworkReply* reply)
{
    const QStringList segments =
        reply->url().path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    QString collection = segments.value(1, u"(the update)"_s);
    if (collection.endsWith(u".json"_s))
        collection.chop(5);
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    m_bytes[collection] += std::max(length, m_received.take(reply));
    ++m_requests;
}

} // namespace tq::bench
