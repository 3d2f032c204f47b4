#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace tq::store {

// Push ids: 8 characters of millisecond time, then 12 random ones, in an alphabet whose ASCII
// order is its value order; two ids of one millisecond differ by one in the random part, so
// text order is creation order.
class PushIdGenerator {
public:
    std::string next(std::int64_t nowMs);

private:
    std::mutex m_mutex;
    std::int64_t m_lastTime = -1;
    std::array<int, 12> m_random{};
};

} // namespace tq::store
