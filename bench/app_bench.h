#pragma once

#include "ui/shell/app_context.h"
#include "ui/shell/router.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

namespace tq {
struct AppContext;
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
int runAppBench(int argc, char** argv, const char* program, AppRun run);

// Signs the bench account in on the node `uid`, as the sign-in screen leaves it; false, with
// the reason on standard error, when refused.
QCoro::Task<bool> signInBench(tq::MyApp* root, std::string uid);

// Lets the event loop run for `ms`.
QCoro::Task<void> pause(int ms);

// The bytes of the store's answers, per collection of the shop's node. Large answers come in
// chunks without a length, so the bytes each reply received are followed as they arrive.
class ReadMeter final : public QObject {
public:
    explicit ReadMeter(QNetworkAccessManager& network);
    void reset();
    qint64 total() const;
    int requests() const { return m_requests; }
    const QMap<QString, qint64>& byCollection() const { return m_bytes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QObject* child);
    void count(QNetworkReply* reply);

    QMap<QString, qint64> m_bytes;
    QHash<QNetworkReply*, qint64> m_received;
    int m_requests = 0;
};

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

// Waits until no provider loads any more; false after `timeoutMs`.
QCoro::Task<bool> settled(tq::ProviderScope& providers, int timeoutMs);

// What one record stored through a payment page cost.
struct Stored {
    double ms = 0;                // from "Soumettre" to the invoice shown and painted
    QMap<QString, qint64> read;   // the bytes read until then, per collection
    int requests = 0;             // the requests answered until then
    double settleMs = 0;          // from the invoice's "Annuler" until every provider settled
    QMap<QString, qint64> behind; // the bytes of those reloads, per collection
};

// Presses `submit` on the payment page that is shown, waits for the invoice it opens, then
// presses the invoice's "Annuler" and waits for what reloads behind it; nothing when the
// invoice did not come within 30 s or the reloads within 120 s.
QCoro::Task<std::optional<Stored>> storeThroughInvoice(tq::AppContext& app, ReadMeter& meter,
                                                       QPushButton* submit);

// The figures of a run of stored records, printed per `unit` ("sale", "purchase").
struct Phase {
    const char* name;
    std::vector<double> ms;
    std::vector<qint64> bytes;
    std::vector<int> requests;
    QMap<QString, qint64> bytesBy;
    std::vector<double> settleMs;
    std::vector<qint64> background;
    QMap<QString, qint64> backgroundBy;

    void add(const Stored& stored);
    void print(const char* unit) const;
};

// Opens the payment page `Page` on `route` for `checkout`, types `received` and stores the
// record through it (storeThroughInvoice); adds its figures to `phase`. False when the page
// did not open or nothing was stored.
template <typename Page, typename Checkout>
QCoro::Task<bool> payAndStore(tq::AppContext& app, ReadMeter& meter, QString route,
                              Checkout checkout, QString received, Phase* phase)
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
        co_await storeThroughInvoice(app, meter, page->submitButton());
    if (!stored)
        co_return false;
    phase->add(*stored);
    co_return true;
}

} // namespace tq::bench
