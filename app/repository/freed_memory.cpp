#include "repository/freed_memory.h"

#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tq {

namespace {

// The embedded store's bounds, so that the program keeps its memory alike with a store of its
// own or one elsewhere. At 128 KB every chunk read and every run's text was mapped and unmapped
// on its own: the unmappings, which stop every thread's page faults while they run, took a
// first opening at 200,000 sales from about 5 to 8 s.
constexpr int kMappedBlock = 1 << 20;
constexpr qint64 kDecodedBetweenTrims = qint64(32) << 20;

// None waiting, one waiting to start, or one running with none more waiting.
std::atomic_int g_trims{0};
std::atomic<qint64> g_sinceTrim{0};

void runTrims()
{
    do {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    } while (g_trims.fetch_sub(1, std::memory_order_acq_rel) > 1);
}

} // namespace

void boundFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMappedBlock);
    mallopt(M_TRIM_THRESHOLD, kMappedBlock);
#endif
}

void giveBackFreedMemory()
{
    int waiting = g_trims.load(std::memory_order_acquire);
    do {
        if (waiting >= 2)
            return; // one is due after the one running: it sees this call's frees as well
    } while (!g_trims.compare_exchange_weak(waiting, waiting + 1, std::memory_order_acq_rel));
    if (waiting == 0)
        QThreadPool::globalInstance()->start(runTrims);
}

void noteDecodedAndFreed(qint64 bytes)
{
    qint64 since = g_sinceTrim.load(std::memory_order_relaxed);
    qint64 next = 0;
    do
        next = since + bytes;
    while (!g_sinceTrim.compare_exchange_weak(since, next >= kDecodedBetweenTrims ? 0 : next,
                                              std::memory_order_relaxed));
    if (next >= kDecodedBetweenTrims)
        giveBackFreedMemory();
}

} // namespace tq
