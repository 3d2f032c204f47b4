#pragma once

#include "ui/shell/overlay.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>

namespace tq::test {

// Time that moves only when a test says so; the overlay's close timers run on it.
class FakeClock final {
public:
    Overlay::Timer timer()
    {
        return [this](int ms, QObject* context, std::function<void()> action) {
            m_pending.append({m_now + ms, m_order++, context, std::move(action)});
        };
    }

    qint64 now() const { return m_now; }

    // Runs, in the order they fall due, the actions due within `ms` from now.
    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            const auto next = std::min_element(
                m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (next == m_pending.end() || next->due > until)
                break;
            Pending due = std::move(*next);
            m_pending.erase(next);
            m_now = due.due;
            if (due.context)
                due.action();
        }
        m_now = until;
    }

    void advanceTo(qint64 at) { advance(at - m_now); }

private:
    struct Pending {
        qint64 due;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> action;
    };

    qint64 m_now = 0;
    quint64 m_order = 0;
    QList<Pending> m_pending;
};

} // namespace tq::test
