/*
 * Turns commits into text events for readers that hold a connection open. The committing thread
 * numbers each commit and puts it on a deque, one thread owned by ChangeStreams takes them off in
 * order and builds the events, and each stream buffers its own until pull() collects them. Token
 * and read rules are tested in pull(), so the fan-out thread only buffers, sets flags and wakes.
 * The registry's m_mutex is taken before m_commitsMutex or a stream's m_mutex. A wake from offer()
 * or recheck(uid) runs with the registry's lock held, so the callback must not open or destroy a
 * stream on that thread.
 */
#include "http/change_streams.h"

#include "engine/store_error.h"
#include "rules/access_rules.h"

#include <algorithm>

namespace tq::store {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The blank line at the end is what closes an event in the event-stream format; without it a
// reader would join this text to the next event.
constexpr std::string_view kKeepAlive = "event: keep-alive\ndata: null\n\n";
constexpr std::string_view kCancel = "event: cancel\ndata: null\n\n";
constexpr std::string_view kRevoked =
    "event: auth_revoked\ndata: \"credential is no longer valid\"\n\n";

// "/a/b" for the segments of `path` from `from` on.
std::string relativeText(const Path& path, std::size_t from)
{
    std::string out;
    for (std::size_t i = from; i < path.size(); ++i) {
        out += '/';
        out += path[i];
    }
    // A change to a direct child of the stream's path has a parent with nothing left to append,
    // and that parent is told as "/".
    return out.empty() ? std::string("/") : out;
}

// `data` goes in as it stands, so it must already be JSON without raw line breaks, while the path
// is escaped here. For example, "put", "/b" and "5" give the data line {"path":"/b","data":5}.
std::string event(std::string_view name, const std::string& path, std::string_view data)
{
    std::string out;
    // The fixed text and the quotes around the path come to 35 characters, so 40 covers them;
    // escapes in the path merely let the string grow.
    out.reserve(name.size() + path.size() + data.size() + 40);
    out.append("event: ").append(name).append("\ndata: {\"path\":");
    out.append(toJsonText(Json(path)));
    out.append(",\"data\":").append(data).append("}\n\n");
    return out;
}

// The part of `value` at `below`, null when there is none.
const Json& descend(const Json& value, const Path& below, std::size_t from)
{
    // Static because the result is a reference that outlives the call; a found node lives only as
    // long as `value`.
    static const Json kNull;
    const Json* node = &value;
    for (std::size_t i = from; i < below.size(); ++i) {
        // A primitive on the way down has no children, so a 5 written at /a reads as null for a
        // stream at /a/b.
        if (!node->is_object())
            return kNull;
        const auto it = node->find(below[i]);
        if (it == node->end())
            return kNull;
        node = &*it;
    }
    return *node;
}

// A token's expiry on the steady clock, which waits are measured by; `nowMs` is the time the
// token's own is read by.
Clock::time_point steadyExpiry(std::int64_t expiresAtSeconds, std::int64_t nowMs)
{
    // An expiry of 1700 s read at 1,690,000 ms leaves 10,000 ms. An expired token gives a negative
    // rest and so a point already past.
    const std::chrono::milliseconds left(expiresAtSeconds * 1000 - nowMs);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(left);
}

} // namespace

// Plain reads, a stream's first event and its later refreshes all come through here, which keeps
// their answers alike. Shallow wins should a spec carry both.
void writeReadValue(Snapshot& snapshot, const Path& path, const QuerySpec& query, JsonWriter& out)
{
    if (query.shallow)
        snapshot.writeShallow(path, out);
    else if (query.isQuery())
        snapshot.writeQuery(path, query, out);
    else
        snapshot.write(path, out);
}

// --- the streams together

ChangeStreams::ChangeStreams(Database& db, AuthService& auth, StreamLimits limits)
    : m_db(db)
    , m_auth(auth)
    , m_limits(limits)
{
    // Started in the body, once every member the thread uses has been built.
    m_fanOut = std::thread([this] { fanOut(); });
    m_db.setCommitListener([this](CommittedWrites writes) { committed(std::move(writes)); });
    m_auth.setSessionsEndedListener([this](const std::string& uid) { recheck(uid); });
}

// Streams refer to this object and call closed() from their destructors, so they must all be gone
// before it is. Commits still on the deque are dropped, since fanOut() tests m_stopping before it
// takes one.
ChangeStreams::~ChangeStreams()
{
    m_db.setCommitListener({});
    m_auth.setSessionsEndedListener({});
    {
        // Setting the flag under the lock keeps the thread from testing it, missing the notify and
        // then sleeping for good, which would hang the join.
        std::lock_guard lock(m_commitsMutex);
        m_stopping = true;
    }
    m_commitsChanged.notify_all();
    m_fanOut.join();
}

std::shared_ptr<ChangeStream> ChangeStreams::open(const TokenUser& user, std::string token,
                                                  Path path, QuerySpec query)
{
    std::lock_guard lock(m_mutex);
    // The lookup creates a zero entry for a new account. With a bound of 0 that entry would stay
    // behind on refusal, hence the erase below.
    std::size_t& mine = m_perAccount[user.uid];
    if (mine >= m_limits.maxPerAccount) {
        if (mine == 0)
            m_perAccount.erase(user.uid);
        return nullptr;
    }
    ++mine;
    // The constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<ChangeStream> stream(
        new ChangeStream(*this, user, std::move(token), std::move(path), std::move(query)));
    {
        // Every commit numbered so far has ended before the caller takes the first value.
        std::lock_guard commits(m_commitsMutex);
        // offer() needs m_mutex, still held here, so it cannot see the stream before this number
        // is set.
        stream->m_openedAfter = m_lastCommit;
    }
    // A bare pointer, so the registry does not keep the stream alive; the caller's shared_ptr
    // does.
    m_streams.push_back(stream.get());
    return stream;
}

void ChangeStreams::closed(ChangeStream* stream)
{
    // The stream's destructor waits here before its members go, so a pointer that offer() or
    // recheck() is using stays valid until their pass ends.
    std::lock_guard lock(m_mutex);
    std::erase(m_streams, stream);
    if (const auto it = m_perAccount.find(stream->m_uid);
        it != m_perAccount.end() && --it->second == 0)
        m_perAccount.erase(it);
}

void ChangeStreams::committed(CommittedWrites writes)
{
    {
        std::lock_guard lock(m_commitsMutex);
        // Numbering and queueing under one lock keeps the deque in the order of the numbers.
        m_commits.emplace_back(++m_lastCommit, std::move(writes));
    }
    m_commitsChanged.notify_one();
}

void ChangeStreams::fanOut()
{
    std::unique_lock lock(m_commitsMutex);
    for (;;) {
        m_commitsChanged.wait(lock, [this] { return m_stopping || !m_commits.empty(); });
        if (m_stopping)
            return;
        auto [commit, writes] = std::move(m_commits.front());
        m_commits.pop_front();
        // Released while events are made, so the writer can go on queueing. It also avoids a
        // deadlock: open() takes m_mutex first and this lock second, and offer() takes m_mutex.
        lock.unlock();
        offer(commit, writes);
        lock.lock();
    }
}

void ChangeStreams::offer(std::uint64_t commit, const CommittedWrites& writes)
{
    // One slot for each change of each write, filled on first use, so that streams of different
    // paths can share the JSON text of a value.
    std::vector<std::vector<std::string>> texts(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i)
        texts[i].resize(writes[i].size());
    // Streams of one path get the same events: they are made once.
    std::map<std::pair<Path, bool>, std::pair<std::string, bool>> made;
    std::lock_guard lock(m_mutex);
    for (ChangeStream* stream : m_streams) {
        // If 7 commits were numbered at opening, 6 and 7 may still wait on the deque; both are
        // skipped, and 8 is the first one offered.
        if (commit <= stream->m_openedAfter)
            continue;
        // Asked even when the commit yields no event for this stream, since its access may rest on
        // records outside its path.
        stream->recheckIfAccessChanged(writes);
        // The query need not be in the key: a stream that sends whole values gets only the refresh
        // flag from here, and pull() applies its own query.
        const auto key = std::make_pair(stream->m_path, stream->m_whole);
        auto it = made.find(key);
        if (it == made.end()) {
            std::pair<std::string, bool> events;
            // The call stands left of the ||, so it runs for every write whatever the earlier ones
            // returned.
            for (std::size_t i = 0; i < writes.size(); ++i)
                events.second =
                    stream->eventsOf(writes[i], texts[i], events.first) || events.second;
            it = made.emplace(key, std::move(events)).first;
        }
        if (!it->second.first.empty() || it->second.second)
            stream->queue(it->second.first, it->second.second);
    }
}

void ChangeStreams::recheck(const std::string& uid)
{
    std::lock_guard lock(m_mutex);
    for (ChangeStream* stream : m_streams) {
        if (stream->m_uid == uid)
            stream->recheck();
    }
}

// --- one stream

ChangeStream::ChangeStream(ChangeStreams& streams, const TokenUser& user, std::string token,
                           Path path, QuerySpec query)
    : m_streams(streams)
    , m_uid(user.uid)
    , m_token(std::move(token))
    , m_path(std::move(path))
    , m_query(std::move(query))
    , m_whole(m_query.shallow || m_query.isQuery())
    , m_expiry(steadyExpiry(user.expiresAt, streams.m_auth.nowMs()))
    , m_nextKeepAlive(Clock::now() + streams.m_limits.keepAlive)
{
}

ChangeStream::~ChangeStream()
{
    m_streams.closed(this);
}

bool ChangeStream::writeFirstEvent(Snapshot& snapshot, const Path& path, const QuerySpec& query,
                                   const BodySink& sink)
{
    // Thrown to unwind out of the snapshot's writer as soon as the sink refuses a piece.
    struct ClientGone {};
    const auto put = [&sink](std::string_view s) {
        if (!sink(s))
            throw ClientGone{};
    };
    try {
        put("event: put\ndata: {\"path\":\"/\",\"data\":");
        JsonWriter out(put, false);
        writeReadValue(snapshot, path, query, out);
        // The writer may still hold text; without the flush the closing brace could reach the sink
        // ahead of the value's end.
        out.flush();
        put("}\n\n");
    } catch (const ClientGone&) {
        return false;
    }
    return true;
}

void ChangeStream::attach(std::function<void(bool closeNow)> wake)
{
    bool closeNow = false;
    {
        std::lock_guard lock(m_mutex);
        m_wake = wake;
        // Set because the call below is itself a wake, so commits arriving before the next pull()
        // need not add another.
        m_wakePending = true;
        // A stream can overflow before it has a callback to tell; this is where that gets
        // reported.
        closeNow = m_overflowed;
    }
    // Events may have come between the first snapshot and now.
    wake(closeNow);
}

// Afterwards queue() discards and pull() answers with an end. Another thread may have copied
// m_wake just before, so the callback must bear one late call.
void ChangeStream::detach()
{
    std::lock_guard lock(m_mutex);
    m_detached = true;
    m_wake = nullptr;
    m_pending.clear();
}

void ChangeStream::recheck()
{
    std::function<void(bool)> wake;
    {
        std::lock_guard lock(m_mutex);
        // Makes pull() verify the token even with no events waiting, where it would otherwise
        // return early.
        m_recheck = true;
        m_wakePending = true;
        wake = m_wake;
    }
    if (wake)
        wake(false);
}

void ChangeStream::recheckIfAccessChanged(const CommittedWrites& writes)
{
    std::function<void(bool)> wake;
    {
        std::lock_guard lock(m_mutex);
        if (m_detached || m_overflowed || m_recheckAccess)
            return;
        // Both directions count. If the rules read /users/ann/role, a write at /users/ann replaces
        // that record and one at /users/ann/role/x alters it, while /users/bob touches neither.
        const auto touches = [this](const Change& change) {
            return std::any_of(m_accessReads.begin(), m_accessReads.end(), [&](const Path& read) {
                return isPrefixOf(change.path, read) || isPrefixOf(read, change.path);
            });
        };
        const bool changed =
            !m_accessReadsKnown || std::any_of(writes.begin(), writes.end(), [&](const auto& w) {
                return std::any_of(w.begin(), w.end(), touches);
            });
        if (!changed)
            return;
        m_recheckAccess = true;
        // With a wake already pending, the coming pull() finds the flag by itself.
        if (!m_wakePending)
            wake = m_wake;
        m_wakePending = true;
    }
    if (wake)
        wake(false);
}

bool ChangeStream::mayRead(Snapshot& snapshot, bool& again)
{
    std::vector<Path> reads;
    snapshot.recordReads(&reads);
    bool allowed = true;
    try {
        checkRead(snapshot, m_uid, m_path, m_query);
    } catch (const StoreError&) {
        allowed = false;
    }
    // `reads` is local and pull() goes on using the snapshot, so recording must stop before this
    // returns.
    snapshot.recordReads(nullptr);
    std::lock_guard lock(m_mutex);
    // A commit that came after the snapshot was compared with the old list, so a new list calls
    // for one more check. The first check thus leads to a second, which settles once it reads the
    // same records in the same order.
    again = allowed && (!m_accessReadsKnown || reads != m_accessReads);
    if (again) {
        m_accessReads = std::move(reads);
        m_accessReadsKnown = true;
        m_recheckAccess = true;
    }
    return allowed;
}

// Events keep the order of the changes. For a stream at /a, the changes /a/b=1, /a/c=2 and /a/b=3
// give a patch at "/" with {"b":1,"c":2}, then a put of 3 at "/b".
bool ChangeStream::eventsOf(const std::vector<Change>& changes, std::vector<std::string>& texts,
                            std::string& events) const
{
    const auto textOf = [&](std::size_t i) -> const std::string& {
        // JSON text is never empty, so an empty slot means not made yet.
        if (texts[i].empty())
            texts[i] = toJsonText(changes[i].value);
        return texts[i];
    };
    bool refresh = false;
    // A run of changes to children of one parent below the path goes out as one patch.
    std::string patchPath;
    std::string patchData;
    // Views into the paths of `changes`, which outlives the call.
    std::vector<std::string_view> patchKeys;
    std::size_t patchCount = 0;
    std::size_t lastOfPatch = 0;
    const auto flushPatch = [&] {
        if (patchCount == 1) {
            const Change& change = changes[lastOfPatch];
            events += event("put", relativeText(change.path, m_path.size()), textOf(lastOfPatch));
        } else if (patchCount > 1) {
            events += event("patch", patchPath, patchData + "}");
        }
        patchCount = 0;
        patchKeys.clear();
    };

    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Path& changed = changes[i].path;
        // Only the shared length is compared: for a stream at /a/b, changes at /a and /a/b/c both
        // pass and one at /a/c does not.
        const std::size_t common = std::min(changed.size(), m_path.size());
        if (!std::equal(changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(common),
                        m_path.begin()))
            continue; // elsewhere in the tree
        if (m_whole) {
            refresh = true;
            continue;
        }
        if (changed.size() <= m_path.size()) {
            // At or above the path: the whole value is replaced.
            flushPatch();
            // With the stream at /a/b, a write of {"b":5} at /a becomes a put of 5, and one
            // without b a put of null, which tells the reader its value is gone.
            const Json& below = descend(changes[i].value, m_path, changed.size());
            events +=
                event("put", "/", changed.size() == m_path.size() ? textOf(i) : toJsonText(below));
            continue;
        }
        const std::string parent =
            relativeText(Path(changed.begin(), changed.end() - 1), m_path.size());
        const std::string_view key = changed.back();
        // A repeated key would appear twice in one JSON object, and another parent needs another
        // patch path, so either one closes the run.
        if (patchCount > 0 && (parent != patchPath || std::find(patchKeys.begin(), patchKeys.end(),
                                                                key) != patchKeys.end()))
            flushPatch();
        if (patchCount == 0) {
            patchPath = parent;
            patchData.clear();
            patchData.push_back('{');
        } else {
            patchData += ",";
        }
        patchData += toJsonText(Json(std::string(key)));
        patchData += ":";
        patchData += textOf(i);
        patchKeys.push_back(key);
        lastOfPatch = i;
        ++patchCount;
    }
    flushPatch();
    return refresh;
}

void ChangeStream::queue(const std::string& events, bool refresh)
{
    std::function<void(bool)> wake;
    bool closeNow = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_detached || m_overflowed)
            return;
        m_refresh = m_refresh || refresh;
        m_pending += events;
        // Tested after appending, so the buffer may briefly exceed the bound by one commit's
        // events.
        if (m_pending.size() > m_streams.m_limits.maxUnsentBytes) {
            // The reader stalls: it is dropped rather than held in memory.
            m_overflowed = true;
            closeNow = true;
            // Swapping with a fresh string gives the memory back, which clear() need not do.
            std::string().swap(m_pending);
        }
        // An overflow wakes even when a wake is pending, because a stalled reader may never make
        // the pull that wake asked for.
        if (closeNow || !m_wakePending)
            wake = m_wake;
        m_wakePending = true;
    }
    if (wake)
        wake(closeNow);
}

// m_nextKeepAlive and m_expiry are used here without the lock, so only one thread at a time may
// pull.
EventBatch ChangeStream::pull()
{
    EventBatch batch;
    std::string text;
    bool refresh = false;
    bool recheck = false;
    bool recheckAccess = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_overflowed || m_detached) {
            batch.end = true;
            return batch;
        }
        text.swap(m_pending);
        refresh = std::exchange(m_refresh, false);
        recheck = std::exchange(m_recheck, false);
        recheckAccess = std::exchange(m_recheckAccess, false);
        // Cleared in the same lock that empties the buffer, so a later commit wakes the stream
        // again and none is left unannounced.
        m_wakePending = false;
    }
    const auto now = Clock::now();
    const bool keepAliveDue = now >= m_nextKeepAlive;
    batch.wakeAt = std::min(m_nextKeepAlive, m_expiry);
    if (text.empty() && !refresh && !keepAliveDue && !recheck && !recheckAccess && now < m_expiry)
        return batch;
    // Every event is checked against the reader's token and access as they stand now.
    if (!std::holds_alternative<TokenUser>(m_streams.m_auth.verifyIdToken(m_token))) {
        batch.text = kRevoked;
        batch.end = true;
        return batch;
    }
    bool checkAgain = false;
    if (!text.empty() || refresh || keepAliveDue || recheckAccess) {
        // One snapshot serves both the access check and the refresh, so the value sent is the very
        // one the rules were asked about.
        const auto snapshot = m_streams.m_db.read();
        if (!mayRead(*snapshot, checkAgain)) {
            batch.text = kCancel;
            batch.end = true;
            return batch;
        }
        if (refresh)
            writeFirstEvent(*snapshot, m_path, m_query, [&text](std::string_view s) {
                text.append(s);
                return true;
            });
    }
    if (text.empty() && keepAliveDue)
        text = kKeepAlive;
    // Any text shows the connection is alive, so it pushes the next keep-alive back.
    if (!text.empty())
        m_nextKeepAlive = now + m_streams.m_limits.keepAlive;
    // A clock that lags the token's own by a moment must not make this wake without end.
    if (m_expiry <= now)
        m_expiry = now + 200ms;
    batch.text = std::move(text);
    // A wake time of `now` asks for another pull at once; mayRead() has left m_recheckAccess set,
    // so that pull does not return early.
    batch.wakeAt = checkAgain ? now : std::min(m_nextKeepAlive, m_expiry);
    return batch;
}

} // namespace tq::store
