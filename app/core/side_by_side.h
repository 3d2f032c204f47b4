#pragma once

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tq {

// How many parts of at least `smallest` items `count` items are cut into to be worked side by
// side: one per thread of the global pool at most, and one when they are few.
inline qsizetype partsFor(qsizetype count, qsizetype smallest)
{
    const qsizetype threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    return std::clamp<qsizetype>(count / std::max<qsizetype>(smallest, 1), 1, threads);
}

// Work started on the global pool at once, while the caller does something else; take()
// gives its result, waiting for it, or running it on the calling thread when the pool has not
// started it by then (a busy pool, or a caller that is itself one of its threads). Work never
// taken is waited for, or taken back, when the value goes: what it reads must outlive it.
template <typename Result> class Ahead final {
public:
    template <typename Work>
    requires(!std::is_same_v<std::decay_t<Work>, Ahead>) explicit Ahead(Work&& work)
        : m_run(std::make_unique<Run>(std::forward<Work>(work)))
    {
        QThreadPool::globalInstance()->start(m_run.get());
    }
    Ahead(Ahead&&) noexcept = default;
    Ahead& operator=(Ahead&& other) noexcept
    {
        finish();
        m_run = std::move(other.m_run);
        return *this;
    }
    ~Ahead() { finish(); }

    // Whether take() has a result still to give.
    bool pending() const { return m_run != nullptr; }
    // Once only.
    Result take()
    {
        Q_ASSERT(m_run);
        finish();
        Result result = std::move(*m_run->result);
        m_run.reset();
        return result;
    }

private:
    class Run final : public QRunnable {
    public:
        template <typename Work>
        explicit Run(Work&& work)
            : work(std::forward<Work>(work))
        {
            setAutoDelete(false);
        }
        void run() override
        {
            result.emplace(work());
            done.release();
        }

        std::function<Result()> work;
        std::optional<Result> result;
        QSemaphore done;
        bool waited = false;
    };

    // Runs the work here if the pool has not started it, else waits for it to end.
    void finish()
    {
        if (!m_run || m_run->waited)
            return;
        if (QThreadPool::globalInstance()->tryTake(m_run.get()))
            m_run->run();
        m_run->done.acquire();
        m_run->waited = true;
    }

    std::unique_ptr<Run> m_run;
};

// Runs `work(i)` for each part i from 0 to `parts` - 1 and gives the results in that order.
// Part 0 runs on the calling thread, the others on the global pool; a part the pool has not
// started by the time the caller is done with its own is taken back and run by the caller, so
// a busy pool (or a caller that is itself one of its threads) never leaves it waiting for a
// part still queued. `work` is called from several threads at once.
template <typename Work>
std::vector<std::invoke_result_t<const Work&, qsizetype>> sideBySide(qsizetype parts,
                                                                     const Work& work)
{
    using Result = std::invoke_result_t<const Work&, qsizetype>;
    std::vector<Ahead<Result>> others;
    others.reserve(size_t(std::max<qsizetype>(parts - 1, 0)));
    for (qsizetype i = 1; i < parts; ++i)
        others.emplace_back([&work, i] { return work(i); });
    std::vector<Result> results;
    results.reserve(size_t(std::max<qsizetype>(parts, 1)));
    results.push_back(work(0));
    for (Ahead<Result>& part : others)
        results.push_back(part.take());
    return results;
}

// `work(from, to)` over `count` items cut into parts of at least `smallest` (partsFor()),
// side by side as sideBySide() runs them: the results in the order of the parts.
template <typename Work> auto inParts(qsizetype count, qsizetype smallest, const Work& work)
{
    const qsizetype parts = partsFor(count, smallest);
    return sideBySide(parts, [&work, count, parts](qsizetype i) {
        return work(count * i / parts, count * (i + 1) / parts);
    });
}

// Lets the global pool free `value`: the counts of years of records take milliseconds to free,
// and the window need not wait for that. Nothing else may use what `value` holds meanwhile
// (texts it shares with other values are counted safely from any thread).
template <typename T> void freeOnPool(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace tq
