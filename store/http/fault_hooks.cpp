/*
 * Keeps queues of one-shot faults: arming methods append to the queue of their kind, and the take
 * methods scan it from the front, remove the first entry whose pattern fits the request and return
 * it. Faults that fit the same request therefore fire in the order they were armed, and the others
 * stay armed. The answer delay is not used up: it holds until it is set again or cleared. One
 * mutex guards all of this state, so arming and taking may happen on different threads.
 */
#include "http/fault_hooks.h"

namespace tq::store {

namespace {

std::string refusalText(int status, std::string text)
{
    if (!text.empty())
        return text;
    // With no text given, 503 yields "Service Unavailable" and 404 yields "Error".
    return status == 401   ? "Permission denied"
           : status == 503 ? "Service Unavailable"
           : status == 500 ? "Internal server error"
                           : "Error";
}

} // namespace

void FaultHooks::refuseNextWrite(int status, std::string pattern, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_refusals.push_back({std::move(pattern), status, refusalText(status, std::move(text))});
}

void FaultHooks::refuseNextRead(int status, std::string pattern, std::string text)
{
    std::lock_guard lock(m_mutex);
    m_readRefusals.push_back({std::move(pattern), status, refusalText(status, std::move(text))});
}

void FaultHooks::dropAnswerOfNextWrite(std::string pattern)
{
    std::lock_guard lock(m_mutex);
    // Lost answers and lost requests share this queue; takeDrop() tells them apart by the status,
    // 0 here.
    m_drops.push_back({std::move(pattern), 0, {}});
}

void FaultHooks::loseNextWrite(std::string pattern)
{
    std::lock_guard lock(m_mutex);
    m_drops.push_back({std::move(pattern), 1, {}});
}

void FaultHooks::cutNextRead(std::size_t bytes, std::string pattern)
{
    std::lock_guard lock(m_mutex);
    // The byte count travels as the status, so it must fit an int; takeCut() converts it back.
    m_cuts.push_back({std::move(pattern), static_cast<int>(bytes), {}});
}

void FaultHooks::runBeforeNextWrite(std::string pattern, std::function<void()> action)
{
    std::lock_guard lock(m_mutex);
    m_beforeWrites.emplace_back(std::move(pattern), std::move(action));
}

void FaultHooks::setAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void FaultHooks::clear()
{
    std::lock_guard lock(m_mutex);
    m_refusals.clear();
    m_readRefusals.clear();
    m_drops.clear();
    m_cuts.clear();
    m_beforeWrites.clear();
    m_delay = std::chrono::milliseconds{0};
}

bool FaultHooks::matches(const std::string& pattern, const std::vector<std::string>& paths)
{
    // Holds even when `paths` is empty.
    if (pattern.empty())
        return true;
    for (const auto& path : paths) {
        // A substring, not a whole segment: "users/1" also matches "/users/12".
        if (path.find(pattern) != std::string::npos)
            return true;
    }
    return false;
}

// Takes no lock itself: the caller must hold m_mutex, which is not recursive.
std::optional<FaultHooks::Refusal> FaultHooks::take(std::vector<Armed>& armed,
                                                    const std::vector<std::string>& paths)
{
    for (auto it = armed.begin(); it != armed.end(); ++it) {
        if (matches(it->pattern, paths)) {
            // Copied out first, since erasing invalidates `it`.
            Refusal refusal{it->status, it->text};
            armed.erase(it);
            return refusal;
        }
    }
    return std::nullopt;
}

std::optional<FaultHooks::Refusal> FaultHooks::takeRefusal(const std::vector<std::string>& paths)
{
    std::lock_guard lock(m_mutex);
    return take(m_refusals, paths);
}

std::optional<FaultHooks::Refusal> FaultHooks::takeReadRefusal(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    return take(m_readRefusals, {path});
}

FaultHooks::Drop FaultHooks::takeDrop(const std::vector<std::string>& paths)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_drops.begin(); it != m_drops.end(); ++it) {
        if (matches(it->pattern, paths)) {
            const Drop drop = it->status == 1 ? Drop::kRequest : Drop::kAnswer;
            m_drops.erase(it);
            return drop;
        }
    }
    return Drop::kNone;
}

std::optional<std::size_t> FaultHooks::takeCut(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const auto cut = take(m_cuts, {path});
    if (!cut)
        return std::nullopt;
    // A cut of 0 bytes is still a cut, distinct from nullopt.
    return static_cast<std::size_t>(cut->status);
}

std::function<void()> FaultHooks::takeBeforeWrite(const std::vector<std::string>& paths)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_beforeWrites.begin(); it != m_beforeWrites.end(); ++it) {
        if (matches(it->first, paths)) {
            // Handed back rather than run here, so that the action runs without m_mutex held and
            // may arm further faults.
            std::function<void()> action = std::move(it->second);
            m_beforeWrites.erase(it);
            return action;
        }
    }
    // An empty function: test it before calling, as calling it throws std::bad_function_call.
    return {};
}

std::chrono::milliseconds FaultHooks::answerDelay() const
{
    std::lock_guard lock(m_mutex);
    return m_delay;
}

} // namespace tq::store
