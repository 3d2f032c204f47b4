#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq::store::test {

// A TCP connection to a store from a chosen loopback address (the whole 127/8 block reaches
// it), for tests that speak HTTP byte by byte or hold connections open.
class RawConnection {
public:
    explicit RawConnection(int port, const std::string& source = "127.0.0.1");
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_fd >= 0; }
    // False once the store has closed its side.
    bool send(std::string_view bytes);
    // What arrives until the store closes the connection or `timeout` passes.
    std::string readUntilClosed(std::chrono::milliseconds timeout);
    // What arrives within `timeout` without waiting for the close, at most `most` bytes (the
    // rest is left unread).
    std::string readFor(std::chrono::milliseconds timeout, std::size_t most = SIZE_MAX);
    // Whether the store has closed the connection within `timeout` (what arrives is dropped).
    bool closedWithin(std::chrono::milliseconds timeout);
    void close();

private:
    int m_fd = -1;
    bool m_closed = false;
};

struct RawAnswer {
    int status = 0;
    std::string head;
    std::string body;
    bool chunked = false;
};

// The whole answers in `bytes`, in order; a body without a length runs to the end.
std::vector<RawAnswer> parseAnswers(const std::string& bytes);

// Reads from `connection` until `count` whole answers have come, it closes, or `timeout`.
std::vector<RawAnswer> readAnswers(RawConnection& connection, std::size_t count,
                                   std::chrono::milliseconds timeout);

// A small GET by a client of its own from `source`, with its answer's time; status 0 when no
// answer came within `timeout`.
struct TimedAnswer {
    int status = 0;
    std::chrono::milliseconds took{0};
};
TimedAnswer timedGet(int port, const std::string& source, const std::string& target = "/x.json",
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace tq::store::test
