/*
 * Builds ids from a clock reading and twelve random digits kept between calls, both under one
 * lock, so concurrent callers take turns advancing them.
 */
#include "engine/push_id.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace tq::store {

namespace {
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}

std::string PushIdGenerator::next(std::int64_t nowMs)
{
    std::lock_guard lock(m_mutex);
    if (nowMs <= m_lastTime) {
        // Same (or an earlier) millisecond: keep the time and count up.
        nowMs = m_lastTime;
        // Adds one to a twelve-digit base-64 number, last digit first: a tail of 5, 63 becomes 6,
        // 0.
        int i = 11;
        for (; i >= 0 && m_random[i] == 63; --i)
            m_random[i] = 0;
        if (i >= 0)
            ++m_random[i];
    } else {
        unsigned char bytes[12];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("no random source");
        for (int i = 0; i < 12; ++i)
            m_random[i] = bytes[i] & 63;
        // Set only once the random bytes arrived, so a throw leaves the previous state in place.
        m_lastTime = nowMs;
    }
    std::string id(20, '-');
    std::int64_t t = nowMs;
    for (int i = 7; i >= 0; --i) {
        id[i] = kAlphabet[t % 64];
        t /= 64;
    }
    for (int i = 0; i < 12; ++i)
        id[8 + i] = kAlphabet[m_random[i]];
    return id;
}

} // namespace tq::store
