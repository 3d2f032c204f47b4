#include "core/side_by_side.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace tq;

class SideBySideTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPartOnceInOrder();
    void aBusyPoolLeavesNoPartWaiting();
    void freedOnThePool();
    void workAhead();
};

// Each part runs once, and the results come in the order of the parts, whichever ends first.
void SideBySideTest::everyPartOnceInOrder()
{
    std::array<std::atomic_int, 6> runs{};
    const std::vector<qsizetype> results = sideBySide(6, [&runs](qsizetype i) {
        ++runs[size_t(i)];
        QThread::usleep(qsizetype(6 - i) * 2000); // the first parts end last
        return i * 10;
    });
    QCOMPARE(results, (std::vector<qsizetype>{0, 10, 20, 30, 40, 50}));
    for (const std::atomic_int& count : runs)
        QCOMPARE(count.load(), 1);
    QCOMPARE(sideBySide(1, [](qsizetype i) { return i + 1; }), std::vector<qsizetype>{1});
}

// Every thread of the pool is held by work that waits for the caller: the parts still queued
// are taken back and run by the caller, which does not wait for a thread.
void SideBySideTest::aBusyPoolLeavesNoPartWaiting()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int previous = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    QSemaphore gate;
    QSemaphore started;
    for (int i = 0; i < 2; ++i) {
        pool->start([&gate, &started] {
            started.release();
            gate.acquire();
        });
    }
    started.acquire(2);
    const QThread* caller = QThread::currentThread();
    std::atomic_int onCaller{0};
    const std::vector<qsizetype> results = sideBySide(4, [&](qsizetype i) {
        if (QThread::currentThread() == caller)
            ++onCaller;
        return i;
    });
    gate.release(2);
    pool->waitForDone();
    pool->setMaxThreadCount(previous);
    QCOMPARE(results, (std::vector<qsizetype>{0, 1, 2, 3}));
    QCOMPARE(onCaller.load(), 4);
    QCOMPARE(partsFor(100, 8192), 1);
    QCOMPARE(partsFor(8192 * 100, 8192), qsizetype(std::max(1, pool->maxThreadCount())));
}

// A value handed to the pool is freed there, once, and not on the caller's thread; the caller's
// own is left empty.
void SideBySideTest::freedOnThePool()
{
    struct Freed {};
    std::atomic<const QThread*> on{nullptr};
    std::atomic_int times{0};
    const auto record = [&on, &times](Freed* freed) {
        on = QThread::currentThread();
        ++times;
        delete freed;
    };
    std::unique_ptr<Freed, decltype(record)> value(new Freed, record);
    freeOnPool(std::move(value));
    QVERIFY(!value);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
    QCOMPARE(times.load(), 1);
    QVERIFY(on.load() != nullptr);
    QVERIFY(on.load() != QThread::currentThread());
}

// Work started ahead gives its result once, from the pool while the caller goes on; a pool
// whose threads are all held leaves it to the caller; work never taken is waited for before
// what it uses goes.
void SideBySideTest::workAhead()
{
    const QThread* caller = QThread::currentThread();
    QSemaphore running;
    QSemaphore gate;
    std::atomic<const QThread*> ranOn{nullptr};
    Ahead<int> counted([&] {
        ranOn = QThread::currentThread();
        running.release();
        gate.acquire();
        return 42;
    });
    QVERIFY(running.tryAcquire(1, 5000)); // started without the caller waiting for it
    QVERIFY(counted.pending());
    gate.release();
    QCOMPARE(counted.take(), 42);
    QVERIFY(!counted.pending());
    QVERIFY(ranOn.load() != caller);

    QThreadPool* pool = QThreadPool::globalInstance();
    const int previous = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore held;
    QSemaphore release;
    pool->start([&held, &release] {
        held.release();
        release.acquire();
    });
    held.acquire();
    Ahead<int> queued([&ranOn] {
        ranOn = QThread::currentThread();
        return 7;
    });
    QCOMPARE(queued.take(), 7);
    QCOMPARE(ranOn.load(), caller);
    release.release();

    std::atomic_bool ended{false};
    {
        Ahead<int> dropped([&ended] {
            QThread::usleep(20000);
            ended = true;
            return 0;
        });
    }
    QVERIFY(ended.load());
    QVERIFY(pool->waitForDone(5000));
    pool->setMaxThreadCount(previous);
}

QTEST_GUILESS_MAIN(SideBySideTest)
#include "side_by_side_test.moc"
