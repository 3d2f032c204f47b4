#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tq::store {

// Faults a test can inject into a running store; never reachable from the command line.
// A pattern matches a write when the request's path, or one of its update paths, contains it,
// and a read when its path contains it (an empty pattern matches every request of its kind).
// Each armed fault fires once.
class FaultHooks {
public:
    // Refuse the next matching write with this status and {"error": text}.
    void refuseNextWrite(int status, std::string pattern = {}, std::string text = {});
    // Refuse the next matching read the same way (a lookup the service turns down).
    void refuseNextRead(int status, std::string pattern = {}, std::string text = {});
    // Commit the next matching write, then drop the connection without answering.
    void dropAnswerOfNextWrite(std::string pattern = {});
    // Drop the connection of the next matching write without applying it: a request lost on
    // its way.
    void loseNextWrite(std::string pattern = {});
    // Send the status and the first `bytes` of the next matching read's body, then close the
    // connection.
    void cutNextRead(std::size_t bytes, std::string pattern = {});
    // Run `action` just before the next matching write is applied: another client's change
    // that lands first, so that a write conditional on an older ETag finds it stale.
    void runBeforeNextWrite(std::string pattern, std::function<void()> action);
    // Hold every answer for this long before sending it.
    void setAnswerDelay(std::chrono::milliseconds delay);
    void clear();

    struct Refusal {
        int status;
        std::string text;
    };
    std::optional<Refusal> takeRefusal(const std::vector<std::string>& paths);
    std::optional<Refusal> takeReadRefusal(const std::string& path);
    enum class Drop { kNone, kAnswer, kRequest };
    Drop takeDrop(const std::vector<std::string>& paths);
    std::optional<std::size_t> takeCut(const std::string& path);
    std::function<void()> takeBeforeWrite(const std::vector<std::string>& paths);
    std::chrono::milliseconds answerDelay() const;

private:
    struct Armed {
        std::string pattern;
        int status = 0;
        std::string text;
    };
    static bool matches(const std::string& pattern, const std::vector<std::string>& paths);
    static std::optional<Refusal> take(std::vector<Armed>& armed,
                                       const std::vector<std::string>& paths);

    mutable std::mutex m_mutex;
    std::vector<Armed> m_refusals;
    std::vector<Armed> m_readRefusals;
    // `status` is 1 when the write is dropped unapplied.
    std::vector<Armed> m_drops;
    // `status` holds the bytes sent.
    std::vector<Armed> m_cuts;
    std::vector<std::pair<std::string, std::function<void()>>> m_beforeWrites;
    std::chrono::milliseconds m_delay{0};
};

} // namespace tq::store
