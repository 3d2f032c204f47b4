/*
 * Remembers recent failures for each pair of e-mail and address, and turns enough of them into a
 * timed lock. Callers pass in the time, so isLocked() and recordFailure() must be given the same
 * clock; one mutex guards the table.
 */
#include "auth/sign_in_throttle.h"

#include <algorithm>

namespace tq::store {

namespace {
// Beyond this many pairs, pairs with nothing left to remember are dropped, so that a flood of
// made-up e-mails cannot grow the table without end.
constexpr std::size_t kSweepAbove = 4096;
} // namespace

SignInThrottle::SignInThrottle(int maxFailures, std::chrono::seconds window,
                               std::chrono::seconds lockout)
    : m_maxFailures(maxFailures)
    , m_window(window)
    , m_lockout(lockout)
{
}

bool SignInThrottle::isLocked(const std::string& email, const std::string& address,
                              Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find({email, address});
    return it != m_entries.end() && now < it->second.lockedUntil;
}

void SignInThrottle::recordFailure(const std::string& email, const std::string& address,
                                   Clock::time_point now)
{
    if (m_maxFailures <= 0)
        return;
    std::lock_guard lock(m_mutex);
    if (m_entries.size() > kSweepAbove)
        forgetStale(now);
    Entry& entry = m_entries[{email, address}];
    // With a limit of 5 and a window of 600 s, failures at 0, 100, 200, 300 and 600 s do not lock:
    // the first is exactly 600 s old and drops out, leaving four.
    std::erase_if(entry.failures, [&](Clock::time_point t) { return now - t >= m_window; });
    entry.failures.push_back(now);
    // Clearing the list gives the pair its full number of tries again once the lock ends.
    if (entry.failures.size() >= static_cast<std::size_t>(m_maxFailures)) {
        entry.lockedUntil = now + m_lockout;
        entry.failures.clear();
    }
}

void SignInThrottle::recordSuccess(const std::string& email, const std::string& address)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase({email, address});
}

void SignInThrottle::forgetStale(Clock::time_point now)
{
    std::erase_if(m_entries, [&](const auto& item) {
        const Entry& entry = item.second;
        // The lock must be tested too: a pair just locked has an empty list, for which all_of() is
        // true, and dropping it would end its lock early.
        return now >= entry.lockedUntil &&
               std::all_of(entry.failures.begin(), entry.failures.end(),
                           [&](Clock::time_point t) { return now - t >= m_window; });
    });
}

} // namespace tq::store
