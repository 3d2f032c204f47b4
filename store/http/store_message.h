#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tq::store {

// Header names compare without regard to case, as HTTP says.
struct HeaderNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
using StoreHeaders = std::multimap<std::string, std::string, HeaderNameLess>;
using StoreParams = std::multimap<std::string, std::string>;

// A request as the handlers see it, whatever the network front that read it.
struct StoreRequest {
    std::string method;
    // As sent: path and query, still percent-encoded.
    std::string target;
    // The path of the target, percent-decoded.
    std::string path;
    // The query of the target, decoded.
    StoreParams params;
    StoreHeaders headers;
    std::string body;
    std::string remoteAddr;
    int remotePort = 0;

    bool hasHeader(std::string_view name) const { return headers.find(name) != headers.end(); }
    // The first value of the header, empty when absent.
    std::string header(std::string_view name) const;
    bool hasParam(const std::string& name) const { return params.find(name) != params.end(); }
    std::string param(const std::string& name) const;
};

// Receives the pieces of a body made while it is sent; false once the client is gone.
using BodySink = std::function<bool(std::string_view)>;

// What an answer that stays open (an event stream) sends next.
struct EventBatch {
    std::string text;
    // The stream ends once `text` is sent.
    bool end = false;
    // Pull again then at the latest, woken or not.
    std::chrono::steady_clock::time_point wakeAt;
};

// The events of an answer that stays open, sent after its body. The front holds no thread
// for it while nothing happens: it waits until woken or until the batch's `wakeAt`.
class EventSource {
public:
    virtual ~EventSource() = default;
    // `wake` may be called from any thread, also after detach(); with `closeNow` the reader
    // is dropped at once, without what it has not read yet.
    virtual void attach(std::function<void(bool closeNow)> wake) = 0;
    // On a worker thread, may block; never called twice at once.
    virtual EventBatch pull() = 0;
    // The reader is gone or the store stops.
    virtual void detach() = 0;
};

// An answer as the handlers make it.
struct StoreAnswer {
    int status = 200;
    StoreHeaders headers;
    std::string contentType;
    std::string body;
    // When set, makes the body piece by piece instead of `body` (a large read); false when it
    // stopped because the sink refused a piece.
    std::function<bool(const BodySink&)> stream;
    // When set, the events that follow the body; the connection then ends with them.
    std::shared_ptr<EventSource> events;
    // Send nothing and close the connection (a fault a test injects).
    bool drop = false;
    // Send the head and this many bytes of the body, then close the connection: an answer
    // cut off once its status was out (a fault a test injects).
    std::optional<std::size_t> cutAfter;

    bool hasHeader(std::string_view name) const { return headers.find(name) != headers.end(); }
    std::string header(std::string_view name) const;
    // Replaces every value the header had.
    void setHeader(const std::string& name, std::string value);
    void setContent(std::string content, std::string type);
};

// %XX sequences decoded (a malformed one is kept as it is); with `plusIsSpace`, "+" too.
std::string decodePercent(std::string_view text, bool plusIsSpace);
// Whether a "%" of `text` is not followed by two hex digits.
bool hasMalformedPercent(std::string_view text);
// "a=1&b=2" into its decoded pairs.
StoreParams parseQueryText(std::string_view text);

} // namespace tq::store
