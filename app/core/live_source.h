#pragma once

#include "core/result.h"

#include <QObject>
#include <QStringList>

namespace tq {

// A value that something else keeps current, such as a collection of the store followed as it
// changes: readers hold it and are told of every change.
class LiveSourceBase : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveSourceBase)

public:
    enum class Status {
        Waiting, // no whole value yet
        Ready,
        Failed, // no whole value, or none received for too long; it tries again by itself
    };

    Status status() const { return m_status; }
    // Meaningful in Status::Failed.
    const Error& failure() const { return m_failure; }
    // Every write this program has had acknowledged is in the value, and nothing received
    // waits to be applied.
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    // The value changed: the records under these store keys, or the whole value when `keys`
    // is empty.
    void updated(const QStringList& keys);
    // The status or the settled state changed.
    void statusChanged();

protected:
    explicit LiveSourceBase(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    void setStatus(Status status, Error failure = {})
    {
        if (status == m_status && failure.code == m_failure.code &&
            failure.message == m_failure.message)
            return;
        m_status = status;
        m_failure = std::move(failure);
        Q_EMIT statusChanged();
    }
    void setSettled(bool settled)
    {
        if (settled == m_settled)
            return;
        m_settled = settled;
        Q_EMIT statusChanged();
    }

private:
    Status m_status = Status::Waiting;
    Error m_failure;
    bool m_settled = false;
};

// A live value of type T.
template <typename T> class LiveSource : public LiveSourceBase {
public:
    // None before the first whole value.
    virtual const T* value() const = 0;

protected:
    using LiveSourceBase::LiveSourceBase;
};

} // namespace tq
