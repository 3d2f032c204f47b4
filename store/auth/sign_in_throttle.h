#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tq::store {

// Failed sign-ins per pair of e-mail and client address: too many within the window lock
// that pair out for a while, so that guessing is slow while nobody else is shut out.
class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // `maxFailures` of 0 or less: no limit.
    SignInThrottle(int maxFailures, std::chrono::seconds window, std::chrono::seconds lockout);

    bool isLocked(const std::string& email, const std::string& address, Clock::time_point now);
    void recordFailure(const std::string& email, const std::string& address, Clock::time_point now);
    void recordSuccess(const std::string& email, const std::string& address);

private:
    struct Entry {
        std::vector<Clock::time_point> failures;
        Clock::time_point lockedUntil{};
    };
    using Key = std::pair<std::string, std::string>;
    void forgetStale(Clock::time_point now);

    int m_maxFailures;
    Clock::duration m_window;
    Clock::duration m_lockout;
    std::mutex m_mutex;
    std::map<Key, Entry> m_entries;
};

} // namespace tq::store
