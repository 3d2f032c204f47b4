#pragma once

#include "engine/json_value.h"
#include "engine/key.h"
#include "engine/push_id.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/sqlite_statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tq::store {

// A child index the service has declared: `pattern` is the path of the indexed list, where
// "$" stands for any key.
struct IndexRule {
    Path pattern;
    std::string child;
};

struct QuerySpec {
    enum class Order { None, Key, Value, Child };
    Order order = Order::None;
    Path child;
    std::optional<Json> startAt;
    std::optional<Json> endAt;
    std::optional<Json> equalTo;
    std::optional<std::size_t> limitToFirst;
    std::optional<std::size_t> limitToLast;
    bool shallow = false;

    bool isQuery() const { return order != Order::None; }
};

// One path a write replaces and the normalized value it puts there (null: removed).
struct Change {
    Path path;
    Json value;
};

// What each write of a commit changed, the writes in their order.
using CommittedWrites = std::vector<std::vector<Change>>;
// Told of every commit once it is durable; called in commit order while the next commit
// waits, so it must not block.
using CommitListener = std::function<void(CommittedWrites writes)>;

struct ConnectionSettings {
    std::string journalMode;
    int synchronous = -1;
};

class Connection;

// A consistent view of the tree on one connection.
class Snapshot {
public:
    virtual ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    bool exists(const Path& path);
    // The whole value in memory; for small values (rules, conditional writes, tests).
    Json read(const Path& path);
    // The primitive at `path`, if the value there is a primitive.
    std::optional<Json> leaf(const Path& path);
    void write(const Path& path, JsonWriter& out);
    void writeShallow(const Path& path, JsonWriter& out);
    void writeQuery(const Path& path, const QuerySpec& query, JsonWriter& out);
    std::string etag(const Path& path);

    // While set, the paths that exists(), read() and leaf() look at are added to `paths`: what
    // a check of the access rules rested on.
    void recordReads(std::vector<Path>* paths) { m_reads = paths; }

protected:
    explicit Snapshot(Connection& connection);
    Connection& m_connection;

private:
    void writeEncoded(const std::string& encoded, JsonWriter& out);
    void noteRead(const Path& path)
    {
        if (m_reads)
            m_reads->push_back(path);
    }
    std::vector<Path>* m_reads = nullptr;
};

class ReadTxn final : public Snapshot {
public:
    ~ReadTxn() override;

private:
    friend class Database;
    ReadTxn(class Database& db, std::unique_ptr<Connection> connection);
    class Database& m_db;
    std::unique_ptr<Connection> m_owned;
};

class WriteTxn final : public Snapshot {
public:
    ~WriteTxn() override;

    // Replaces the value at `path` by a normalized value; null removes it.
    void set(const Path& path, const Json& normalized);
    // Adds one primitive below a path that set() has just emptied (bulk loading).
    void insertLeaf(const std::string& encodedPath, const Json& primitive);
    // Not for a write of a group: the group commits.
    void commit();

private:
    friend class Database;
    WriteTxn(class Database& db, std::unique_lock<std::mutex> lock, Connection& connection);
    // One write inside a group's transaction, which it neither begins nor ends.
    explicit WriteTxn(Connection& connection);
    void insert(std::string& encoded, const Json& value);
    class Database* m_db = nullptr;
    std::unique_lock<std::mutex> m_lock;
    bool m_done = false;
    bool m_grouped = false;
    // What set() changed, for the commit listener (bulk loading tells it nothing).
    std::vector<Change> m_changes;
};

// A data folder held by one program at a time: made private when new, refused when it is not
// a store's, cannot be written or another program holds it. Held until destroyed.
class FolderLock {
public:
    // Throws std::runtime_error naming the folder and what is wrong with it.
    explicit FolderLock(const std::filesystem::path& dir);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// One write of a group commit. What it throws undoes its own changes, not its neighbours'.
using GroupedWrite = std::function<void(WriteTxn&)>;

// The JSON tree kept in SQLite: one row per primitive, keyed by its encoded path, so that a
// record is a range of rows and a subtree streams out in key order.
class Database {
public:
    struct Options {
        std::filesystem::path dir;
        std::vector<IndexRule> indexes;
    };

    // Throws std::runtime_error when the folder cannot be used (another store holds it).
    explicit Database(Options options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::unique_ptr<ReadTxn> read();
    // Serialised with every other write; BEGIN IMMEDIATE.
    std::unique_ptr<WriteTxn> write();
    // Runs `work` in one transaction with the writes that queued while the previous commit was
    // in flight or while this group ran, in the order they queued, and returns only once that
    // transaction is durable
    // (one fsync for the group). Rethrows what `work` threw; when the commit itself fails,
    // every write of the group throws its error.
    void writeGrouped(const GroupedWrite& work);
    // The writes waiting for the next group (tests build a group by holding write()).
    std::size_t queuedWrites();

    std::string newPushId(std::int64_t nowMs) { return m_pushIds.next(nowMs); }
    // Whether ordering the list at `path` by `child` has an index.
    bool hasIndex(const Path& path, const Path& child) const;

    // The pragmas of every open connection.
    std::vector<ConnectionSettings> connectionSettings();

    // Set before the database serves writes; one listener.
    void setCommitListener(CommitListener listener);

private:
    friend class ReadTxn;
    friend class WriteTxn;
    void published(CommittedWrites writes);
    std::unique_ptr<Connection> openConnection();
    void release(std::unique_ptr<Connection> connection);
    struct Queued;
    // Writes that queue while it runs join `group`.
    void commitGroup(std::vector<Queued*>& group);

    Options m_options;
    FolderLock m_lock;
    std::filesystem::path m_file;
    FileIdentity m_identity;
    std::mutex m_writeMutex;
    std::unique_ptr<Connection> m_writer;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::vector<Queued*> m_queue;
    // A writer is gathering or committing a group; the others wait for it.
    bool m_leading = false;
    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
    PushIdGenerator m_pushIds;
    CommitListener m_listener;
};

} // namespace tq::store
