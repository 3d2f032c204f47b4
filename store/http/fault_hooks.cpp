#include "http/fault_hooks.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>

namespace tq::store {

namespace {

std::string refusalText(int status, std::string text)
{
    if (!text.empty())
        return text;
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
    m_drops.push_back({std::move(pattern), 0, {}});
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
    m_beforeWrites.clear();
    m_delay = std::chrono::milliseconds{0};
}

bool FaultHooks::matches(const std::string& pattern, const std::vector<std::string>& paths)
{
    if (pattern.empty())
        return true;
    for (const auto& path : paths) {
        if (path.find(pattern) != std::string::npos)
            return true;
    }
    return false;
}

std::optional<FaultHooks::Refusal> FaultHooks::take(std::vector<Armed>& armed,
                                                    const std::vector<std::string>& paths)
{
    for (auto it = armed.begin(); it != armed.end(); ++it) {
        if (matches(it->pattern, paths)) {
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

bool FaultHooks::takeDrop(const std::vector<std::string>& paths)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_drops.begin(); it != m_drops.end(); ++it) {
        if (matches(it->pattern, paths)) {
            m_drops.erase(it);
            return true;
        }
    }
    return false;
}

std::function<void()> FaultHooks::takeBeforeWrite(const std::vector<std::string>& paths)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_beforeWrites.begin(); it != m_beforeWrites.end(); ++it) {
        if (matches(it->first, paths)) {
            std::function<void()> action = std::move(it->second);
            m_beforeWrites.erase(it);
            return action;
        }
    }
    return {};
}

std::chrono::milliseconds FaultHooks::answerDelay() const
{
    std::lock_guard lock(m_mutex);
    return m_delay;
}

void FaultHooks::dropConnection(const httplib::Request& req)
{
    // The library does not hand out the socket; find it by its peer address.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            continue;
        char host[INET6_ADDRSTRLEN] = {};
        int port = 0;
        if (peer.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
            port = ntohs(in->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
            port = ntohs(in6->sin6_port);
        } else {
            continue;
        }
        if (req.remote_addr == host && req.remote_port == port) {
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

} // namespace tq::store
