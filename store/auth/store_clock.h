#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tq::store {

// The clock the store reads token, reset code and lockout times by: the machine's, moved on by
// what a test asked for, so that a test sees a token run out without waiting for it.
class StoreClock {
public:
    // Milliseconds since the epoch.
    std::int64_t nowMs() const
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() +
               m_aheadMs.load();
    }
    std::chrono::steady_clock::time_point steadyNow() const
    {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(m_aheadMs.load());
    }
    void advance(std::chrono::milliseconds by) { m_aheadMs += by.count(); }

private:
    std::atomic<std::int64_t> m_aheadMs{0};
};

} // namespace tq::store
