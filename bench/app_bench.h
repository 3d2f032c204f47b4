#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace tq {
class MyApp;
}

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

// The milliseconds since `clock` started.
inline double since(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The middle value (the upper one of an even count); none of an empty list.
template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T() : values[values.size() / 2];
}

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

} // namespace tq::bench
