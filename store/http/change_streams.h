#pragma once

#include "auth/auth_service.h"
#include "engine/database.h"
#include "http/store_message.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tq::store {

struct StreamLimits {
    std::chrono::milliseconds keepAlive{30'000};
    // A reader whose events waiting to be sent pass this is dropped; it re-opens its stream.
    std::size_t maxUnsentBytes = 8 * 1024 * 1024;
    std::size_t maxPerAccount = 64;
};

// The value a read of `path` answers: whole, shallow or as the query selects.
void writeReadValue(Snapshot& snapshot, const Path& path, const QuerySpec& query, JsonWriter& out);

class ChangeStream;

// The open event streams of the database. The writer hands each commit over, in commit order,
// and goes on at once; a thread of the streams' own makes their events, and never waits for
// a reader: every stream queues its own. Listens to the database's commits and the accounts'
// ended sessions from construction on.
class ChangeStreams {
public:
    ChangeStreams(Database& db, AuthService& auth, StreamLimits limits);
    ~ChangeStreams();
    ChangeStreams(const ChangeStreams&) = delete;
    ChangeStreams& operator=(const ChangeStreams&) = delete;

    // A stream of the value at `path` as `user` reads it, registered before the caller takes
    // the snapshot of its first event, so that no commit falls between them; empty when the
    // account already holds its bound of streams.
    std::shared_ptr<ChangeStream> open(const TokenUser& user, std::string token, Path path,
                                       QuerySpec query);
    // From the database's writer, once the changes are durable.
    void committed(CommittedWrites writes);
    // The streams of `uid` check their token again at once.
    void recheck(const std::string& uid);

private:
    friend class ChangeStream;
    void closed(ChangeStream* stream);
    void fanOut();
    void offer(std::uint64_t commit, const CommittedWrites& writes);

    Database& m_db;
    AuthService& m_auth;
    StreamLimits m_limits;
    std::mutex m_mutex;
    std::vector<ChangeStream*> m_streams;
    std::map<std::string, std::size_t> m_perAccount;

    std::mutex m_commitsMutex;
    std::condition_variable m_commitsChanged;
    // Each commit numbered in commit order; a stream skips those its first value holds.
    std::deque<std::pair<std::uint64_t, CommittedWrites>> m_commits;
    std::uint64_t m_lastCommit = 0;
    bool m_stopping = false;
    std::thread m_fanOut;
};

// One reader's stream: the events of the commits under its path, waiting to be sent.
class ChangeStream final : public EventSource {
public:
    ~ChangeStream() override;

    void attach(std::function<void(bool closeNow)> wake) override;
    EventBatch pull() override;
    void detach() override;

    // The first event, a put of the whole value at the stream's path; false when the sink
    // refused a piece.
    static bool writeFirstEvent(Snapshot& snapshot, const Path& path, const QuerySpec& query,
                                const BodySink& sink);

private:
    friend class ChangeStreams;
    ChangeStream(ChangeStreams& streams, const TokenUser& user, std::string token, Path path,
                 QuerySpec query);
    // The events one write gives this stream, added to `events`; true when it calls for the
    // whole value again instead. `texts` caches each change's value as JSON text.
    bool eventsOf(const std::vector<Change>& changes, std::vector<std::string>& texts,
                  std::string& events) const;
    void queue(const std::string& events, bool refresh);
    // Its token is checked again at once.
    void recheck();
    // Whether a write changed a record its access rests on; it is then checked again at once.
    void recheckIfAccessChanged(const CommittedWrites& writes);
    // Whether the reader may still read its path in `snapshot`, the records that rests on
    // noted; `again` when they are not those noted before, so that a write that came meanwhile
    // and changed one of them cannot be missed.
    bool mayRead(Snapshot& snapshot, bool& again);

    ChangeStreams& m_streams;
    const std::string m_uid;
    const std::string m_token;
    const Path m_path;
    const QuerySpec m_query;
    // Any change under the path re-sends the whole value: a query's or a shallow read's
    // answer cannot be patched from one change.
    const bool m_whole;
    // The last commit told before the stream opened: its first value holds it and every
    // earlier one, so their events would only repeat what the reader has.
    std::uint64_t m_openedAfter = 0;
    std::chrono::steady_clock::time_point m_expiry;
    std::chrono::steady_clock::time_point m_nextKeepAlive;

    std::mutex m_mutex;
    std::function<void(bool)> m_wake;
    std::string m_pending;
    bool m_refresh = false;
    bool m_recheck = false;
    bool m_recheckAccess = true;
    // The records the rules read at the last check of access; until the first check, any
    // write may change it.
    std::vector<Path> m_accessReads;
    bool m_accessReadsKnown = false;
    // Woken and not pulled since: commits meanwhile need not wake it again.
    bool m_wakePending = false;
    bool m_overflowed = false;
    bool m_detached = false;
};

} // namespace tq::store
