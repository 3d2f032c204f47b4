#pragma once

#include "core/live_source.h"
#include "core/result.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tq {

class ProviderWatch;

// A shared, asynchronously loaded value that screens watch: it loads when first watched,
// holds loading / data / error, loads again on demand, and forgets its data when nobody
// watches it any longer (unless it is kept for the program's life once loaded). A load that
// starts while an older one runs overtakes it: the older answer is dropped.
// A live provider follows a value kept current elsewhere (a collection of the store followed
// through its stream) instead: its first load waits for the first whole value, it changes by
// itself after that, and loading it again only waits until it holds the program's own
// acknowledged writes.
class ProviderBase : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderBase)

public:
    enum class State {
        Idle,    // nothing loaded (never, or forgotten); loads when watched
        Loading, // a load runs; any data of an older load is kept meanwhile
        Data,
        Error,
    };
    enum class Lifetime {
        DroppedWhenUnwatched,
        KeptOnceLoaded,
    };

    ~ProviderBase() override;

    State state() const { return m_state; }
    bool isLoading() const { return m_state == State::Loading; }
    // The failure of the last load; meaningful in State::Error.
    const Error& error() const { return m_error; }
    int watcherCount() const { return m_watchers; }
    // How many stored records the data in hand left out as too damaged to read.
    virtual int skippedRecords() const { return 0; }

    // Watching keeps the provider's data; the first watch starts a load.
    [[nodiscard]] ProviderWatch watch();
    // Loads again. A provider nobody watches (and that keeps nothing) only forgets its data,
    // so it loads fresh when next watched.
    void refresh();
    // As refresh(), and resumes once that load has ended (at once when it only forgot).
    QCoro::Task<void> reload();
    // Forgets the data at once, even while loading again: the data belongs to a shop that is
    // no longer the one in use. Watched, it loads again.
    void reset();
    // How long it keeps its data once nobody watches it before forgetting it (at once by
    // default), so that a screen opened again soon after finds it ready.
    void setUnwatchedLinger(std::chrono::milliseconds linger) { m_linger = linger; }

Q_SIGNALS:
    // State, data or error changed.
    void changed();
    // A live provider's data changed in the records under these store keys, or in any of them
    // when `keys` is empty; changed() follows at once.
    void recordsChanged(const QStringList& keys);

protected:
    ProviderBase(Lifetime lifetime, QObject* parent);

    // Starts load number `generation`, ended by finishWithData() or finishWithError().
    virtual void startLoad(quint64 generation) = 0;
    virtual void clearData() = 0;
    virtual bool hasData() const = 0;
    // A live provider loads once, then follows its source.
    virtual bool isLive() const { return false; }
    // A live provider's source holds every acknowledged write.
    virtual bool liveSettled() const { return true; }
    // Someone waits in reload() for the source to settle.
    bool awaitsSettling() const { return m_settleWaiters > 0; }
    void notifyChanged() { Q_EMIT changed(); }
    // False when a newer load or a drop overtook load `generation`: its answer is dropped.
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    // End the current load.
    void finishWithData();
    void finishWithError(Error error);

private:
    friend class ProviderWatch;
    void addWatcher();
    void removeWatcher();
    void load();
    void drop();

    Lifetime m_lifetime;
    State m_state = State::Idle;
    Error m_error;
    int m_watchers = 0;
    int m_settleWaiters = 0;
    quint64 m_generation = 0;
    std::chrono::milliseconds m_linger{0};
    QTimer* m_lingering = nullptr; // runs while nobody watches, before the drop
};

// A screen's hold on a provider: the provider keeps its data while one exists.
class ProviderWatch final {
public:
    ProviderWatch() = default;
    ~ProviderWatch() { reset(); }
    ProviderWatch(ProviderWatch&& other) noexcept
        : m_provider(std::exchange(other.m_provider, nullptr))
    {
    }
    ProviderWatch& operator=(ProviderWatch&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_provider = std::exchange(other.m_provider, nullptr);
        }
        return *this;
    }
    ProviderWatch(const ProviderWatch&) = delete;
    ProviderWatch& operator=(const ProviderWatch&) = delete;

    void reset();
    bool isWatching() const { return !m_provider.isNull(); }

private:
    friend class ProviderBase;
    explicit ProviderWatch(ProviderBase* provider);
    QPointer<ProviderBase> m_provider;
};

// How a live provider reaches its source: `attach` gives it, shared with the other providers
// that follow it, and the provider holds it while it keeps data.
template <typename T> struct LiveAttach {
    std::function<std::shared_ptr<LiveSource<T>>()> attach;
};

// A provider of one value of type T, loaded by `loader` (a function that starts the read and
// gives its task; it must not itself be a capturing coroutine lambda), or following a live
// source.
template <typename T> class Provider final : public ProviderBase {
public:
    using Loader = std::function<QCoro::Task<Result<T>>()>;

    Provider(Loader loader, Lifetime lifetime = Lifetime::DroppedWhenUnwatched,
             QObject* parent = nullptr)
        : ProviderBase(lifetime, parent)
        , m_loader(std::move(loader))
    {
    }
    Provider(LiveAttach<T> live, Lifetime lifetime = Lifetime::DroppedWhenUnwatched,
             QObject* parent = nullptr)
        : ProviderBase(lifetime, parent)
        , m_attach(std::move(live.attach))
    {
    }

    // The value of the last successful load; none before one, and after a failure or a drop.
    // While a reload runs, the older value stays.
    const T* data() const
    {
        if (m_attach)
            return m_source && state() != State::Error ? m_source->value() : nullptr;
        return m_data ? &*m_data : nullptr;
    }

    int skippedRecords() const override
    {
        if constexpr (requires(const T& value) { value.skipped; }) {
            const T* value = data();
            return value ? value->skipped : 0;
        } else {
            return 0;
        }
    }

private:
    bool isLive() const override { return bool(m_attach); }
    bool liveSettled() const override { return m_source && m_source->isSettled(); }

    void startLoad(quint64 generation) override
    {
        if (m_attach) {
            follow();
            return;
        }
        QCoro::Task<void> task = run(generation);
        Q_UNUSED(task) // runs on by itself; it checks that the provider still exists
    }
    void clearData() override
    {
        m_data.reset();
        if (m_source) {
            m_source->disconnect(this);
            m_source.reset();
        }
    }
    bool hasData() const override
    {
        return m_attach ? m_source && m_source->value() : m_data.has_value();
    }

    void follow()
    {
        if (!m_source) {
            m_source = m_attach();
            connect(m_source.get(), &LiveSourceBase::updated, this,
                    [this](const QStringList& keys) {
                        if (state() == State::Data) {
                            Q_EMIT recordsChanged(keys);
                            notifyChanged();
                        } else {
                            onSourceStatus();
                        }
                    });
            connect(m_source.get(), &LiveSourceBase::statusChanged, this,
                    &Provider::onSourceStatus);
        }
        onSourceStatus();
    }

    void onSourceStatus()
    {
        switch (m_source->status()) {
        case LiveSourceBase::Status::Ready:
            if (state() != State::Data && m_source->value())
                finishWithData();
            else if (awaitsSettling() && m_source->isSettled())
                notifyChanged();
            break;
        case LiveSourceBase::Status::Failed:
            if (state() != State::Error || error().message != m_source->failure().message)
                finishWithError(m_source->failure());
            break;
        case LiveSourceBase::Status::Waiting:
            break;
        }
    }

    QCoro::Task<void> run(quint64 generation)
    {
        QPointer<ProviderBase> self(this);
        Result<T> result = co_await m_loader();
        if (self.isNull() || !isCurrent(generation))
            co_return;
        if (result) {
            m_data = std::move(result).value();
            finishWithData();
        } else {
            m_data.reset();
            finishWithError(result.error());
        }
    }

    Loader m_loader;
    std::optional<T> m_data;
    std::function<std::shared_ptr<LiveSource<T>>()> m_attach;
    std::shared_ptr<LiveSource<T>> m_source;
};

} // namespace tq
