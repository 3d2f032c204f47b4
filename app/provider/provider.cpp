/*
 * Counts the watches on a provider and drives its state from that count: a watch on an idle
 * provider starts a load, and the last watch to go drops the data at once or after a timer. Each
 * load and each drop takes a new generation number, against which a late answer is checked.
 * Changes of state are announced through changed(), which is also what reload() waits on.
 */
#include "provider/provider.h"

#include <QCoroSignal>

namespace tq {

ProviderBase::ProviderBase(Lifetime lifetime, QObject* parent)
    : QObject(parent)
    , m_lifetime(lifetime)
{
}

ProviderBase::~ProviderBase() = default;

ProviderWatch ProviderBase::watch()
{
    return ProviderWatch(this);
}

void ProviderBase::addWatcher()
{
    ++m_watchers;
    // A screen that comes back during the linger finds the state past Idle, so nothing loads
    // again.
    if (m_lingering)
        m_lingering->stop();
    if (m_watchers == 1 && m_state == State::Idle)
        load();
}

void ProviderBase::removeWatcher()
{
    Q_ASSERT(m_watchers > 0);
    if (--m_watchers > 0 || m_lifetime != Lifetime::DroppedWhenUnwatched)
        return;
    // A failed load is not kept: coming back tries again.
    if (m_linger.count() <= 0 || m_state == State::Idle || m_state == State::Error) {
        drop();
        return;
    }
    if (!m_lingering) {
        m_lingering = new QTimer(this);
        m_lingering->setSingleShot(true);
        connect(m_lingering, &QTimer::timeout, this, [this] {
            if (m_watchers == 0)
                drop();
        });
    }
    m_lingering->start(m_linger);
}

void ProviderBase::refresh()
{
    if (isLive() && m_state != State::Idle)
        return; // it follows its source already
    const bool kept = m_lifetime == Lifetime::KeptOnceLoaded && m_state != State::Idle;
    if (m_watchers > 0 || kept)
        load();
    else
        drop();
}

QCoro::Task<void> ProviderBase::reload()
{
    refresh();
    // The wait can outlast the provider, so self is tested before any member is touched again.
    QPointer<ProviderBase> self(this);
    if (isLive()) {
        // Until the source holds this program's acknowledged writes.
        ++m_settleWaiters;
        while (!self.isNull() &&
               (m_state == State::Loading || (m_state == State::Data && !liveSettled())))
            co_await qCoro(this, &ProviderBase::changed);
        if (!self.isNull())
            --m_settleWaiters;
        co_return;
    }
    if (m_state != State::Loading)
        co_return;
    // A newer load that overtakes this one is waited for too: the caller wants fresh data.
    // A drop ends the wait.
    while (!self.isNull() && m_state == State::Loading)
        co_await qCoro(this, &ProviderBase::changed);
}

void ProviderBase::reset()
{
    drop();
    if (m_watchers > 0)
        load();
}

void ProviderBase::load()
{
    // With load 1 still running, this makes 2 the current number, so the answer of load 1 fails
    // isCurrent(1).
    ++m_generation;
    m_state = State::Loading;
    Q_EMIT changed();
    startLoad(m_generation);
}

void ProviderBase::drop()
{
    if (m_lingering)
        m_lingering->stop();
    // Bumping the generation turns any running load's answer away.
    ++m_generation;
    // Taken before the data is cleared, as afterwards every provider would look idle and changed()
    // would not be sent.
    const bool wasIdle = m_state == State::Idle && !hasData();
    clearData();
    m_state = State::Idle;
    m_error = {};
    if (!wasIdle)
        Q_EMIT changed();
}

void ProviderBase::finishWithData()
{
    m_state = State::Data;
    m_error = {};
    Q_EMIT changed();
}

void ProviderBase::finishWithError(Error error)
{
    m_state = State::Error;
    m_error = std::move(error);
    Q_EMIT changed();
}

ProviderWatch::ProviderWatch(ProviderBase* provider)
    : m_provider(provider)
{
    provider->addWatcher();
}

void ProviderWatch::reset()
{
    // The pointer is null when the provider was destroyed first, so a watch may outlive it.
    // Clearing it below keeps the destructor from counting the same watch down twice.
    if (ProviderBase* provider = m_provider.data())
        provider->removeWatcher();
    m_provider = nullptr;
}

} // namespace tq
