/*
 * Checks when a Provider<int> loads, keeps and drops its value, using loads that finish on demand.
 * The loader from loaderOf numbers the loads from 1 as the provider starts them, gatedLoad
 * suspends until the Gate holds an answer under its number, and Gate::open files that answer and
 * runs the event loop. A test can therefore end loads late or out of order, and read started to
 * learn whether the provider went to read again. The Gate is declared before the provider because
 * the loader and the suspended loads refer to it.
 */
#include "provider/provider.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;
using namespace tq;

namespace {

// Loads that end when the test says so, each with the answer it is given.
class Gate final : public QObject {
    Q_OBJECT

public:
    // Both the count of loads begun and the number of the latest one; it rises when a load starts,
    // not when it ends.
    int started = 0;
    std::map<int, Result<int>> answers;

    // Ends load `load`, and lets the answer travel to the provider.
    void open(int load, Result<int> answer)
    {
        // The answer must be in the map before the signal goes out, since a woken load looks there
        // and suspends again if its number is missing.
        answers.insert_or_assign(load, std::move(answer));
        Q_EMIT opened(load);
        QTest::qWait(20);
    }

Q_SIGNALS:
    void opened(int load);
};

QCoro::Task<Result<int>> gatedLoad(Gate* gate, int load)
{
    // The signal wakes all suspended loads, whichever number was opened, so each checks for its
    // own. With loads 2 and 3 waiting, opening 3 lets 3 return and sends 2 back to waiting.
    while (!gate->answers.contains(load))
        co_await qCoro(gate, &Gate::opened);
    Result<int> answer = gate->answers.at(load);
    co_return answer;
}

Provider<int>::Loader loaderOf(Gate& gate)
{
    return [&gate] {
        return gatedLoad(&gate, ++gate.started);
    };
}

Error failure()
{
    return {u"READ_FAILED"_s, u"Impossible de lire les produits (erreur 503)."_s, 503};
}

QCoro::Task<void> awaitReload(ProviderBase* provider, bool* done)
{
    // A QCoro task starts running as soon as it is called, so done is already true on return if
    // the reload had nothing to wait for.
    co_await provider->reload();
    *done = true;
}

} // namespace

class ProviderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstWatchLoadsOnce();
    void aFailedLoadShowsItsError();
    void theLastWatchGoneDropsTheData();
    void aLingeringProviderKeepsOnlyData_data();
    void aLingeringProviderKeepsOnlyData();
    void anAnswerAfterTheDropIsThrownAway();
    void aReloadOvertakesAnOlderLoad();
    void anUnwatchedProviderAskedToReloadOnlyForgets();
    void aKeptProviderKeepsItsDataUnwatched();
    void reloadCanBeAwaited();
    void resetForgetsEvenWhileWatched();
};

void ProviderTest::theFirstWatchLoadsOnce()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    QCOMPARE(provider.state(), ProviderBase::State::Idle);
    QCOMPARE(gate.started, 0);

    ProviderWatch first = provider.watch();
    ProviderWatch second = provider.watch();
    // The second watch joins the load already under way instead of starting another.
    QCOMPARE(gate.started, 1);
    QCOMPARE(provider.state(), ProviderBase::State::Loading);
    QVERIFY(provider.data() == nullptr);

    gate.open(1, 42);
    QCOMPARE(provider.state(), ProviderBase::State::Data);
    QCOMPARE(*provider.data(), 42);
    first.reset();
    QCOMPARE(*provider.data(), 42); // still watched by the second
}

void ProviderTest::aFailedLoadShowsItsError()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    ProviderWatch watch = provider.watch();
    gate.open(1, failure());
    QCOMPARE(provider.state(), ProviderBase::State::Error);
    QCOMPARE(provider.error().status, 503);
    QVERIFY(provider.data() == nullptr);

    // A refresh is enough to leave the error state: load 2 succeeds and the earlier error is
    // cleared with it.
    provider.refresh();
    gate.open(2, 7);
    QCOMPARE(provider.state(), ProviderBase::State::Data);
    QCOMPARE(provider.error().code, QString());
}

void ProviderTest::theLastWatchGoneDropsTheData()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    {
        ProviderWatch watch = provider.watch();
        gate.open(1, 1);
        QCOMPARE(*provider.data(), 1);
    }
    // The closing brace destroyed the only watch. Without a linger time the drop is immediate, so
    // no event loop turn is needed before checking.
    QCOMPARE(provider.state(), ProviderBase::State::Idle);
    QVERIFY(provider.data() == nullptr);

    ProviderWatch again = provider.watch();
    QCOMPARE(gate.started, 2);
}

void ProviderTest::aLingeringProviderKeepsOnlyData_data()
{
    QTest::addColumn<bool>("failed");
    // The expected value of started after the second watch: 1 if the first answer was kept, 2 if
    // it had to be read again.
    QTest::addColumn<int>("loads");
    QTest::newRow("data is kept, nothing read again") << false << 1;
    QTest::newRow("an error is not kept: watched again, it reads again") << true << 2;
}

void ProviderTest::aLingeringProviderKeepsOnlyData()
{
    QFETCH(bool, failed);
    QFETCH(int, loads);
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    // Far longer than the test takes, so the second watch surely comes within the linger time and
    // a second load can't be blamed on its expiry.
    provider.setUnwatchedLinger(std::chrono::seconds(60));
    {
        ProviderWatch watch = provider.watch();
        gate.open(1, failed ? Result<int>(failure()) : Result<int>(1));
    }
    ProviderWatch again = provider.watch();
    QCOMPARE(gate.started, loads);
}

void ProviderTest::anAnswerAfterTheDropIsThrownAway()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    ProviderWatch watch = provider.watch();
    // Load 1 is still suspended here; its answer comes only after the provider has gone back to
    // Idle.
    watch.reset();
    gate.open(1, 1);
    QCOMPARE(provider.state(), ProviderBase::State::Idle);
    QVERIFY(provider.data() == nullptr);
}

void ProviderTest::aReloadOvertakesAnOlderLoad()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    ProviderWatch watch = provider.watch();
    gate.open(1, 1);
    // Each refresh starts its own load even while another is running, so loads 2 and 3 are pending
    // together and can be answered in reverse.
    provider.refresh();
    provider.refresh();
    QCOMPARE(gate.started, 3);
    QCOMPARE(*provider.data(), 1); // the older data shows while loading
    QCOMPARE(provider.state(), ProviderBase::State::Loading);

    gate.open(3, 3);
    QCOMPARE(*provider.data(), 3);
    gate.open(2, failure()); // late, and older: dropped
    QCOMPARE(provider.state(), ProviderBase::State::Data);
    QCOMPARE(*provider.data(), 3);
}

void ProviderTest::anUnwatchedProviderAskedToReloadOnlyForgets()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    provider.refresh();
    QCOMPARE(gate.started, 0);
    QCOMPARE(provider.state(), ProviderBase::State::Idle);

    // The earlier refresh left no pending load behind, so this watch starts load number 1.
    ProviderWatch watch = provider.watch();
    QCOMPARE(gate.started, 1);
}

void ProviderTest::aKeptProviderKeepsItsDataUnwatched()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate), ProviderBase::Lifetime::KeptOnceLoaded);
    ProviderWatch watch = provider.watch();
    gate.open(1, 5);
    watch.reset();
    QCOMPARE(*provider.data(), 5);

    // Kept, it loads again when asked even though nobody watches it.
    provider.refresh();
    QCOMPARE(gate.started, 2);
    gate.open(2, 6);
    QCOMPARE(*provider.data(), 6);
    // The data loaded while unwatched counts as current, so watching again starts nothing.
    watch = provider.watch();
    QCOMPARE(gate.started, 2);
}

void ProviderTest::reloadCanBeAwaited()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    ProviderWatch watch = provider.watch();
    gate.open(1, 1);

    bool done = false;
    // The task stays in a local while the reload is pending; load 2 has no answer yet, so the
    // coroutine is suspended and done is false.
    QCoro::Task<void> waiting = awaitReload(&provider, &done);
    QVERIFY(!done);
    gate.open(2, 2);
    QTRY_VERIFY(done);
    QCOMPARE(*provider.data(), 2);

    // Unwatched, there is nothing to wait for.
    watch.reset();
    bool forgotten = false;
    QCoro::Task<void> immediate = awaitReload(&provider, &forgotten);
    // No event loop turn separates the call from this check, so the reload must complete at once.
    QVERIFY(forgotten);
}

void ProviderTest::resetForgetsEvenWhileWatched()
{
    Gate gate;
    Provider<int> provider(loaderOf(gate));
    ProviderWatch watch = provider.watch();
    gate.open(1, 1);
    // Unlike refresh, which leaves the older value visible while loading, reset drops it first; as
    // a watch remains, load 2 starts straight away.
    provider.reset();
    QVERIFY(provider.data() == nullptr);
    QCOMPARE(provider.state(), ProviderBase::State::Loading);
    gate.open(2, 2);
    QCOMPARE(*provider.data(), 2);
}

QTEST_GUILESS_MAIN(ProviderTest)
#include "provider_test.moc"
