/*
 * Speaks to a store on the loopback address over a plain TCP socket, so a test controls the bytes
 * sent and sees when the connection closes. A connection sends and reads raw bytes under a
 * deadline, and remembers once the other side has closed. The bytes read are then parsed into
 * separate answers. The helpers at the end join these steps, either to collect several answers
 * from one connection or to time a single request.
 */
#include "raw_client.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tq::store::test {

namespace {

using Clock = std::chrono::steady_clock;
namespace http = boost::beast::http;

} // namespace

// Binds to `source` before connecting, so the store sees that address as its client. A failure
// does not throw: the socket is closed and `m_fd` is left unset, which the other methods check.
RawConnection::RawConnection(int port, const std::string& source)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Small pieces leave at once and are not held back to be joined with later ones.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_fd = fd;
}

RawConnection::~RawConnection()
{
    close();
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : m_fd(other.m_fd)
    , m_closed(other.m_closed)
{
    // The descriptor has one owner. Without this, the destructor of `other` would close the socket
    // under the new connection.
    other.m_fd = -1;
}

// May be called more than once, and the destructor relies on that.
void RawConnection::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RawConnection::send(std::string_view bytes)
{
    while (m_fd >= 0 && !bytes.empty()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error, where SIGPIPE would end the test program.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return m_fd >= 0;
}

// Collects bytes until the time is up, `most` is reached or the connection ends, and returns what
// came so far in each case.
std::string RawConnection::readFor(std::chrono::milliseconds timeout, std::size_t most)
{
    std::string out;
    const auto deadline = Clock::now() + timeout;
    while (m_fd >= 0 && !m_closed && out.size() < most) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{m_fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[16384];
        const ssize_t size = ::recv(m_fd, buffer, std::min(sizeof buffer, most - out.size()), 0);
        if (size < 0 && errno == EINTR)
            continue;
        // An end of stream and an error such as a reset both count as closed.
        if (size <= 0) {
            m_closed = true;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(size));
    }
    return out;
}

std::string RawConnection::readUntilClosed(std::chrono::milliseconds timeout)
{
    std::string out;
    const auto deadline = Clock::now() + timeout;
    while (m_fd >= 0 && !m_closed && Clock::now() < deadline)
        out +=
            readFor(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    return out;
}

// Bytes that arrive during the wait are read and dropped, so answers still needed must be read
// before.
bool RawConnection::closedWithin(std::chrono::milliseconds timeout)
{
    readUntilClosed(timeout);
    return m_closed || m_fd < 0;
}

// Splits a stream of answers sent one after another. An incomplete or malformed one ends the
// parsing, and the whole ones before it are returned.
std::vector<RawAnswer> parseAnswers(const std::string& bytes)
{
    std::vector<RawAnswer> answers;
    std::string_view left = bytes;
    while (!left.empty()) {
        http::response_parser<http::string_body> parser;
        // Makes the parser go on into the body within one call, where it would otherwise stop
        // after the header.
        parser.eager(true);
        parser.body_limit(boost::none);
        boost::beast::error_code ec;
        while (!parser.is_done() && !left.empty()) {
            const std::size_t used = parser.put(boost::asio::buffer(left.data(), left.size()), ec);
            left.remove_prefix(used);
            if (ec && ec != http::error::need_more)
                return answers;
            if (used == 0)
                break;
        }
        if (!parser.is_done()) {
            // An answer without a stated length ends with the stream, so the parser is told of the
            // end. One cut short of its stated length fails here.
            parser.put_eof(ec);
            if (ec || !parser.is_done())
                return answers;
        }
        RawAnswer answer;
        answer.status = static_cast<int>(parser.get().result_int());
        answer.chunked = parser.get().chunked();
        for (const auto& field : parser.get())
            answer.head +=
                std::string(field.name_string()) + ": " + std::string(field.value()) + "\n";
        answer.body = parser.get().body();
        answers.push_back(std::move(answer));
    }
    return answers;
}

std::vector<RawAnswer> readAnswers(RawConnection& connection, std::size_t count,
                                   std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::string bytes;
    std::vector<RawAnswer> answers;
    while (answers.size() < count && connection.connected() && Clock::now() < deadline) {
        const std::string more = connection.readFor(std::chrono::milliseconds(20));
        // A timeout of 0 reads nothing, so no bytes are lost: it only asks whether a close was
        // already seen.
        if (more.empty() && connection.closedWithin(std::chrono::milliseconds(0)))
            break;
        bytes += more;
        // Parses everything from the start each time, since an answer may arrive split over
        // several reads.
        answers = parseAnswers(bytes);
    }
    return answers;
}

TimedAnswer timedGet(int port, const std::string& source, const std::string& target,
                     std::chrono::milliseconds timeout)
{
    // Taken before the connection is made, so the time includes connecting.
    const auto start = Clock::now();
    RawConnection connection(port, source);
    TimedAnswer answer;
    if (!connection.send("GET " + target +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"))
        return answer;
    // The request asks for the connection to be closed, so the end of the stream marks the end of
    // the answer.
    const auto answers = parseAnswers(connection.readUntilClosed(timeout));
    answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (!answers.empty())
        answer.status = answers.front().status;
    return answer;
}

} // namespace tq::store::test
