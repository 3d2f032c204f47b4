#include "engine/database.h"

#include "engine/file_check.h"
#include "engine/sqlite_statement.h"
#include "engine/store_error.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace tq::store {

namespace {

// What a reader connection waiting in the pool may keep of its page cache.
constexpr int kKeptReadCacheBytes = 1024 * 1024;

// Resets a statement when a scope ends, also by exception.
class Scan {
public:
    explicit Scan(Statement& s)
        : m_s(s)
    {
    }
    ~Scan() { m_s.reset(); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

private:
    Statement& m_s;
};

bool hasPrefixSegment(std::string_view path, std::string_view prefix)
{
    return path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix &&
           path[prefix.size()] == '\x01';
}

std::string base64(const unsigned char* data, std::size_t size)
{
    std::string out(4 * ((size + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    return out;
}

// Files a store keeps in its folder: a folder that holds one of them is a store's.
bool isStoreFile(const std::string& name)
{
    return name == "store.db" || name == "store.lock" || name == "accounts.db" ||
           name == "token-secret";
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The path as lstat must see it: "data/" and "data/." name what the link "data" points to, so
// lstat of them follows the link.
std::filesystem::path withoutTrailingDots(std::filesystem::path path)
{
    while (path.has_relative_path() && (path.filename().empty() || path.filename() == "."))
        path = path.parent_path();
    return path.empty() ? std::filesystem::path(".") : path;
}

constexpr std::array kStoreFiles{"store.db",        "store.db-wal", "store.db-shm",
                                 "store.lock",      "accounts.db",  "accounts.db-wal",
                                 "accounts.db-shm", "token-secret"};

// A file of the store that is a symbolic link would put the store's data wherever it points.
void refuseLinkedFiles(const std::filesystem::path& dir)
{
    for (const char* name : kStoreFiles) {
        struct stat st {};
        const std::filesystem::path file = dir / name;
        if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw std::runtime_error("the store file " + file.string() +
                                     " is a symbolic link: the store never follows one; put the "
                                     "file itself in the data folder");
    }
}

// A folder or file the store may not write would fail its first write instead of its start.
void refuseUnwritable(const std::filesystem::path& dir, const std::string& name)
{
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw std::runtime_error("the data folder " + name + " cannot be written (" +
                                 std::strerror(errno) +
                                 "): the store writes there; make it writable again (remount "
                                 "its disk read-write, or chmod u+w), then start again");
    for (const char* file : kStoreFiles) {
        const std::filesystem::path path = dir / file;
        const int rights = std::string_view(file) == "token-secret" ? R_OK : R_OK | W_OK;
        if (::faccessat(AT_FDCWD, path.c_str(), rights, AT_EACCESS) != 0 && errno != ENOENT)
            throw std::runtime_error("the store file " + path.string() + " cannot be " +
                                     (rights == R_OK ? "read" : "written") + " (" +
                                     std::strerror(errno) +
                                     "): give it back to the store's user (chown, chmod 600), "
                                     "then start again");
    }
}

// The data folder: a new one is made private; an existing one is used as it is (its rights are
// never changed) only when it is private, no symbolic link, and empty or already a store's.
void prepareFolder(const std::filesystem::path& given)
{
    namespace fs = std::filesystem;
    const std::string name = given.string();
    const fs::path dir = withoutTrailingDots(given);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw std::runtime_error("cannot open the data folder " + name + ": " +
                                     std::strerror(errno));
        std::error_code ec;
        if (dir.has_parent_path())
            fs::create_directories(dir.parent_path(), ec);
        if (ec || (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST))
            throw std::runtime_error("cannot create the data folder " + name + ": " +
                                     (ec ? ec.message() : std::string(std::strerror(errno))));
        if (::lstat(dir.c_str(), &st) != 0)
            throw std::runtime_error("cannot open the data folder " + name);
    }
    if (S_ISLNK(st.st_mode))
        throw std::runtime_error("the data folder " + name +
                                 " is a symbolic link: give the folder it points to");
    if (!S_ISDIR(st.st_mode))
        throw std::runtime_error("the data folder " + name + " is not a folder");
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error("the data folder " + name + " is open to other users (mode " +
                                 octal(st.st_mode) +
                                 "): give a folder only its owner may enter (chmod 700)");
    refuseUnwritable(dir, name);
    std::error_code ec;
    bool empty = true;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        empty = false;
        if (isStoreFile(entry.path().filename().string())) {
            refuseLinkedFiles(dir);
            return;
        }
    }
    if (ec)
        throw std::runtime_error("cannot open the data folder " + name + ": " + ec.message());
    if (!empty)
        throw std::runtime_error("the data folder " + name +
                                 " holds other files: give an empty folder or a store's");
}

} // namespace

class Connection {
public:
    explicit Connection(const std::filesystem::path& file)
    {
        configureSqlite();
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // What the failed open() left, when SQLite keeps none (out of descriptors).
            const int openErrno = errno;
            const std::string message = db ? sqlite3_errmsg(db) : "open";
            const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
            const int systemErrno =
                db && sqlite3_system_errno(db) ? sqlite3_system_errno(db) : openErrno;
            sqlite3_close(db);
            throw SqliteError("cannot open " + file.string() + ": " + message, code, systemErrno,
                              file.string());
        }
        try {
            sqlite3_busy_timeout(db, 10000);
            exec(db, "PRAGMA journal_mode=WAL");
            exec(db, "PRAGMA synchronous=FULL");
            // A damaged page is found when it is read, instead of its garbled cells ending a
            // range early: a list would otherwise come back shorter, answered 200.
            exec(db, "PRAGMA cell_size_check=ON");
            exec(db, "CREATE TABLE IF NOT EXISTS nodes(path BLOB PRIMARY KEY, value TEXT NOT "
                     "NULL) WITHOUT ROWID");
        } catch (...) {
            // A reader opened while serving must not leave its connection behind.
            sqlite3_close(db);
            throw;
        }
        exact = std::make_unique<Statement>(db, "SELECT value FROM nodes WHERE path = ?1", true);
        range = std::make_unique<Statement>(
            db, "SELECT path, value FROM nodes WHERE path > ?1 AND path < ?2 ORDER BY path", true);
        seek = std::make_unique<Statement>(
            db, "SELECT path FROM nodes WHERE path >= ?1 AND path < ?2 ORDER BY path LIMIT 1",
            true);
        removeExact = std::make_unique<Statement>(db, "DELETE FROM nodes WHERE path = ?1", true);
        removeRange = std::make_unique<Statement>(
            db, "DELETE FROM nodes WHERE path >= ?1 AND path < ?2", true);
        insert =
            std::make_unique<Statement>(db, "INSERT INTO nodes(path, value) VALUES(?1, ?2)", true);
    }
    ~Connection()
    {
        exact.reset();
        range.reset();
        seek.reset();
        removeExact.reset();
        removeRange.reset();
        insert.reset();
        sqlite3_close(db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectionSettings settings()
    {
        ConnectionSettings out;
        Statement mode(db, "PRAGMA journal_mode");
        if (mode.step())
            out.journalMode = std::string(mode.textView(0));
        Statement sync(db, "PRAGMA synchronous");
        if (sync.step())
            out.synchronous = std::stoi(std::string(sync.textView(0)));
        return out;
    }

    std::optional<std::string> exactValue(std::string_view encoded)
    {
        Scan scan(*exact);
        if (exact->blob(1, encoded).step())
            return std::string(exact->textView(0));
        return std::nullopt;
    }

    // The first stored path in [from, to), if any.
    std::optional<std::string> first(std::string_view from, std::string_view to)
    {
        Scan scan(*seek);
        if (seek->blob(1, from).blob(2, to).step())
            return std::string(seek->blobView(0));
        return std::nullopt;
    }

    sqlite3* db = nullptr;
    std::unique_ptr<Statement> exact, range, seek, removeExact, removeRange, insert;
};

namespace {

// The direct children of an encoded path in key order, one index seek each, until `visit`
// returns false; `visit` gets each child's encoded path and its own encoded segment.
template <typename F>
void forEachChildPath(Connection& connection, const std::string& encoded, F&& visit)
{
    const std::string end = subtreeEnd(encoded);
    const std::size_t start = encoded.size() + 1;
    std::string from = encoded + '\x01';
    while (auto found = connection.first(from, end)) {
        const std::size_t sep = found->find('\x01', start);
        if (sep != std::string::npos)
            found->resize(sep);
        if (!visit(*found, std::string_view(*found).substr(start)))
            return;
        from = subtreeEnd(*found);
    }
}

// Rows of one subtree in path order. Rows may be read ahead of the current one: they are kept
// and come back, in order, before the rest.
class Cursor {
public:
    Cursor(Connection& connection, std::string_view from, std::string_view to)
        : m_connection(connection)
        , m_s(*connection.range)
        , m_scan(*connection.range)
    {
        m_s.blob(1, from).blob(2, to);
        step();
    }
    Connection& connection() const { return m_connection; }
    bool valid() const { return !m_ahead.empty() || m_valid; }
    const std::string& path() const { return m_ahead.empty() ? m_path : m_ahead.front().path; }
    std::string_view value() const
    {
        return m_ahead.empty() ? m_s.textView(1) : std::string_view(m_ahead.front().value);
    }
    void next()
    {
        if (!m_ahead.empty())
            m_ahead.pop_front();
        else
            step();
    }
    // The path of the row `i` places after the current one (0: the current one), read ahead as
    // needed; null past the last row. Reading ahead keeps earlier references valid.
    const std::string* ahead(std::size_t i)
    {
        while (m_ahead.size() <= i) {
            if (!m_valid)
                return nullptr;
            m_ahead.push_back({m_path, std::string(m_s.textView(1))});
            step();
        }
        return &m_ahead[i].path;
    }
    // The bytes of the row `i` places after the current one, once read ahead.
    std::size_t aheadSize(std::size_t i) const
    {
        return m_ahead[i].path.size() + m_ahead[i].value.size();
    }

private:
    void step()
    {
        m_valid = m_s.step();
        if (m_valid)
            m_path.assign(m_s.blobView(0));
    }

    struct Row {
        std::string path;
        std::string value;
    };
    Connection& m_connection;
    Statement& m_s;
    Scan m_scan;
    bool m_valid = false;
    std::string m_path;
    std::deque<Row> m_ahead;
};

Json collect(Cursor& cursor, const std::string& prefix)
{
    Json root;
    while (cursor.valid() && hasPrefixSegment(cursor.path(), prefix)) {
        Json* node = &root;
        for (const auto seg :
             encodedSegments(std::string_view(cursor.path()).substr(prefix.size())))
            node = &(*node)[decodeSegment(seg)];
        *node = Json::parse(cursor.value());
        cursor.next();
    }
    return root;
}

// The keys of a subtree's direct children, as much as the array rule needs of them.
class ChildKeys {
public:
    // Sees a child's encoded segment, in key order; false once the subtree is sure to read as
    // an object.
    bool see(std::string_view segment)
    {
        const auto index = segmentInteger(segment);
        if (!index || *index < 0) {
            m_integers = false;
            return false;
        }
        ++m_count;
        m_largest = *index;
        return true;
    }
    // All keys non-negative integers and more than half of the places up to the largest taken.
    bool array() const { return m_integers && arrayByCount(m_count, m_largest); }

private:
    bool m_integers = true;
    std::int64_t m_count = 0;
    std::int64_t m_largest = -1;
};

// What is read ahead of a subtree whose first key is an integer to see its keys; a larger one
// has its keys sought in the index instead.
constexpr std::size_t kAheadRows = 1024;
constexpr std::size_t kAheadBytes = 256 * 1024;

// Whether the subtree at `prefix`, whose first key is an integer, reads as an array: only a
// whole view of its direct children's keys can tell.
bool readsAsArray(Cursor& cursor, const std::string& prefix)
{
    const std::size_t start = prefix.size() + 1;
    ChildKeys keys;
    std::string_view last;
    std::size_t bytes = 0;
    for (std::size_t i = 0;; ++i) {
        const std::string* path = cursor.ahead(i);
        if (!path || !hasPrefixSegment(*path, prefix))
            return keys.array();
        if (i == kAheadRows || bytes > kAheadBytes)
            break;
        bytes += cursor.aheadSize(i);
        const std::size_t sep = path->find('\x01', start);
        const std::string_view segment = std::string_view(*path).substr(
            start, (sep == std::string::npos ? path->size() : sep) - start);
        if (segment == last)
            continue;
        last = segment;
        if (!keys.see(segment))
            return false;
    }
    ChildKeys all;
    forEachChildPath(
        cursor.connection(), prefix,
        [&](const std::string&, std::string_view segment) { return all.see(segment); });
    return all.array();
}

// Writes the subtree at `prefix` from its rows in key order, children by children: an array,
// with null in the places missing, when its keys read as one, otherwise an object.
void emit(Cursor& cursor, const std::string& prefix, JsonWriter& out)
{
    const std::size_t start = prefix.size() + 1;
    const bool array = cursor.path()[start] == '\x02' && readsAsArray(cursor, prefix);
    if (array)
        out.beginArray();
    else
        out.beginObject();
    std::array<char, 12> digits;
    std::int64_t place = 0;
    while (cursor.valid() && hasPrefixSegment(cursor.path(), prefix)) {
        const std::string& path = cursor.path();
        const std::size_t sep = path.find('\x01', start);
        const std::size_t end = sep == std::string::npos ? path.size() : sep;
        const std::string_view segment = std::string_view(path).substr(start, end - start);
        if (array) {
            for (const std::int64_t index = *segmentInteger(segment); place < index; ++place)
                out.raw("null");
            ++place;
        } else {
            out.key(decodeSegment(segment, digits));
        }
        if (end == path.size()) {
            out.raw(cursor.value());
            cursor.next();
        } else {
            const std::string child = path.substr(0, end);
            emit(cursor, child, out);
        }
    }
    if (array)
        out.endArray();
    else
        out.endObject();
}

struct Child {
    std::string key;
    std::string encoded;
    Json sortValue;
};

bool matchesPattern(const Path& pattern, const Path& path)
{
    if (pattern.size() != path.size())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (pattern[i] != "$" && pattern[i] != path[i])
            return false;
    }
    return true;
}

} // namespace

Snapshot::Snapshot(Connection& connection)
    : m_connection(connection)
{
}

Snapshot::~Snapshot() = default;

bool Snapshot::exists(const Path& path)
{
    noteRead(path);
    const std::string encoded = encodePath(path);
    return m_connection.first(encoded, subtreeEnd(encoded)).has_value();
}

Json Snapshot::read(const Path& path)
{
    noteRead(path);
    const std::string encoded = encodePath(path);
    if (auto value = m_connection.exactValue(encoded))
        return Json::parse(*value);
    Cursor cursor(m_connection, encoded, subtreeEnd(encoded));
    return collect(cursor, encoded);
}

std::optional<Json> Snapshot::leaf(const Path& path)
{
    noteRead(path);
    if (auto value = m_connection.exactValue(encodePath(path)))
        return Json::parse(*value);
    return std::nullopt;
}

void Snapshot::writeEncoded(const std::string& encoded, JsonWriter& out)
{
    if (auto value = m_connection.exactValue(encoded)) {
        out.raw(*value);
        return;
    }
    Cursor cursor(m_connection, encoded, subtreeEnd(encoded));
    if (!cursor.valid()) {
        out.raw("null");
        return;
    }
    emit(cursor, encoded, out);
}

void Snapshot::write(const Path& path, JsonWriter& out)
{
    writeEncoded(encodePath(path), out);
}

namespace {

// The direct children of an encoded path with their keys, one index seek each.
template <typename F>
void forEachChild(Connection& connection, const std::string& encoded, F&& visit)
{
    forEachChildPath(connection, encoded, [&](const std::string& child, std::string_view segment) {
        visit(decodeSegment(segment), child);
        return true;
    });
}

} // namespace

void Snapshot::writeShallow(const Path& path, JsonWriter& out)
{
    const std::string encoded = encodePath(path);
    if (auto value = m_connection.exactValue(encoded)) {
        out.raw(*value);
        return;
    }
    bool any = false;
    forEachChild(m_connection, encoded, [&](const std::string& key, const std::string& child) {
        if (!any)
            out.beginObject();
        any = true;
        out.key(key);
        if (auto value = m_connection.exactValue(child))
            out.raw(*value);
        else
            out.raw("true");
    });
    if (any)
        out.endObject();
    else
        out.raw("null");
}

void Snapshot::writeQuery(const Path& path, const QuerySpec& query, JsonWriter& out)
{
    const std::string encoded = encodePath(path);
    if (m_connection.exactValue(encoded)) {
        out.raw("null");
        return;
    }
    const std::string childSuffix = encodePath(query.child);
    std::vector<Child> children;
    forEachChild(m_connection, encoded, [&](const std::string& key, const std::string& child) {
        Child c{key, child, Json()};
        if (query.order == QuerySpec::Order::Key) {
            c.sortValue = key;
        } else {
            const std::string target =
                query.order == QuerySpec::Order::Child ? child + childSuffix : child;
            if (auto value = m_connection.exactValue(target))
                c.sortValue = Json::parse(*value);
            else if (m_connection.first(target, subtreeEnd(target)))
                c.sortValue = Json::object();
        }
        children.push_back(std::move(c));
    });

    const bool byKey = query.order == QuerySpec::Order::Key;
    auto compare = [byKey](const Json& a, const Json& b) {
        if (byKey)
            return compareKeys(a.get_ref<const std::string&>(), b.get_ref<const std::string&>());
        return compareValues(a, b);
    };
    if (!byKey) {
        std::stable_sort(children.begin(), children.end(), [&](const Child& a, const Child& b) {
            return compareValues(a.sortValue, b.sortValue) < 0;
        });
    }
    const std::optional<Json>& low = query.equalTo ? query.equalTo : query.startAt;
    const std::optional<Json>& high = query.equalTo ? query.equalTo : query.endAt;
    std::erase_if(children, [&](const Child& c) {
        return (low && compare(c.sortValue, *low) < 0) || (high && compare(c.sortValue, *high) > 0);
    });
    if (query.limitToFirst && children.size() > *query.limitToFirst)
        children.resize(*query.limitToFirst);
    if (query.limitToLast && children.size() > *query.limitToLast)
        children.erase(children.begin(),
                       children.end() - static_cast<std::ptrdiff_t>(*query.limitToLast));
    std::sort(children.begin(), children.end(),
              [](const Child& a, const Child& b) { return a.encoded < b.encoded; });

    out.beginObject();
    for (const auto& c : children) {
        out.key(c.key);
        writeEncoded(c.encoded, out);
    }
    out.endObject();
}

std::string Snapshot::etag(const Path& path)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    {
        JsonWriter out([ctx](std::string_view s) { EVP_DigestUpdate(ctx, s.data(), s.size()); },
                       false);
        write(path, out);
        out.flush();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    return base64(digest, size);
}

ReadTxn::ReadTxn(Database& db, std::unique_ptr<Connection> connection)
    : Snapshot(*connection)
    , m_db(db)
    , m_owned(std::move(connection))
{
    exec(m_connection.db, "BEGIN");
}

ReadTxn::~ReadTxn()
{
    // A connection that met a damage keeps in its cache what lets its next read pass over the
    // damaged pages without an error, and answer a list cut short: it is closed, not pooled.
    const int last = sqlite3_errcode(m_connection.db);
    const bool damaged = last == SQLITE_CORRUPT || last == SQLITE_NOTADB || last == SQLITE_IOERR;
    sqlite3_exec(m_connection.db, "COMMIT", nullptr, nullptr, nullptr);
    if (damaged)
        m_owned.reset();
    else
        m_db.release(std::move(m_owned));
}

WriteTxn::WriteTxn(Database& db, std::unique_lock<std::mutex> lock, Connection& connection)
    : Snapshot(connection)
    , m_db(&db)
    , m_lock(std::move(lock))
{
    exec(m_connection.db, "BEGIN IMMEDIATE");
}

WriteTxn::WriteTxn(Connection& connection)
    : Snapshot(connection)
    , m_done(true)
    , m_grouped(true)
{
}

WriteTxn::~WriteTxn()
{
    if (!m_done)
        sqlite3_exec(m_connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTxn::set(const Path& path, const Json& normalized)
{
    // A primitive above the path stops being one.
    std::string ancestor;
    m_connection.removeExact->blob(1, ancestor).run();
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        appendEncodedKey(ancestor, path[i]);
        m_connection.removeExact->blob(1, ancestor).run();
    }
    std::string encoded = encodePath(path);
    m_connection.removeRange->blob(1, encoded).blob(2, subtreeEnd(encoded)).run();
    if (!normalized.is_null())
        insert(encoded, normalized);
    if (m_db && m_db->m_listener)
        m_changes.push_back({path, normalized});
}

void WriteTxn::insert(std::string& encoded, const Json& value)
{
    if (value.is_object()) {
        const std::size_t size = encoded.size();
        for (auto it = value.begin(); it != value.end(); ++it) {
            appendEncodedKey(encoded, it.key());
            insert(encoded, it.value());
            encoded.resize(size);
        }
        return;
    }
    m_connection.insert->blob(1, encoded).text(2, value.dump()).run();
}

void WriteTxn::insertLeaf(const std::string& encodedPath, const Json& primitive)
{
    m_connection.insert->blob(1, encodedPath).text(2, primitive.dump()).run();
}

void WriteTxn::commit()
{
    if (m_grouped)
        throw std::logic_error("a grouped write cannot commit its group");
    exec(m_connection.db, "COMMIT");
    m_done = true;
    // Before the next write may commit, so that listeners hear commits in their order.
    if (m_db && !m_changes.empty())
        m_db->published({std::move(m_changes)});
    m_lock.unlock();
}

FolderLock::FolderLock(const std::filesystem::path& dir)
{
    prepareFolder(dir);
    const std::filesystem::path lockFile = dir / "store.lock";
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + lockFile.string() + ": " + std::strerror(errno));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        throw std::runtime_error("the data folder " + dir.string() +
                                 " is already used by another store");
    }
}

FolderLock::~FolderLock()
{
    ::close(m_fd);
}

Database::Database(Options options)
    : m_options(std::move(options))
    , m_lock(m_options.dir)
{
    refuseDamagedFiles(m_options.dir);
    m_file = m_options.dir / "store.db";
    // Made private before SQLite opens it: its -wal and -shm files take the same rights.
    if (const int fd =
            ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        fd >= 0)
        ::close(fd);
    m_writer = openConnection();
    // SQLite opens a file it may not write read-only, without a word. Checked on the writer
    // alone: readers opened later keep reading whatever becomes of the folder.
    if (sqlite3_db_readonly(m_writer->db, "main") == 1)
        throw std::runtime_error("the store file " + m_file.string() +
                                 " cannot be written: give it back to the store's user");
    m_identity = FileIdentity(m_file.string());
}

Database::~Database()
{
    m_idle.clear();
    m_writer.reset();
}

std::unique_ptr<Connection> Database::openConnection()
{
    return std::make_unique<Connection>(m_file);
}

std::unique_ptr<ReadTxn> Database::read()
{
    std::unique_ptr<Connection> connection;
    {
        std::lock_guard lock(m_poolMutex);
        if (!m_idle.empty()) {
            connection = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    if (!connection)
        connection = openConnection();
    return std::unique_ptr<ReadTxn>(new ReadTxn(*this, std::move(connection)));
}

void Database::release(std::unique_ptr<Connection> connection)
{
    // A waiting reader keeps no large cache: after a large read its pages would stay for as
    // long as it waits. A small one is kept for the next read.
    int used = 0;
    int highest = 0;
    if (sqlite3_db_status(connection->db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) !=
            SQLITE_OK ||
        used > kKeptReadCacheBytes)
        sqlite3_db_release_memory(connection->db);
    std::lock_guard lock(m_poolMutex);
    if (m_idle.size() < 32)
        m_idle.push_back(std::move(connection));
}

std::unique_ptr<WriteTxn> Database::write()
{
    std::unique_lock lock(m_writeMutex);
    m_identity.check();
    return std::unique_ptr<WriteTxn>(new WriteTxn(*this, std::move(lock), *m_writer));
}

void Database::setCommitListener(CommitListener listener)
{
    std::lock_guard lock(m_writeMutex);
    m_listener = std::move(listener);
}

void Database::published(CommittedWrites writes)
{
    if (m_listener && !writes.empty())
        m_listener(std::move(writes));
}

namespace {
// Bounds how long the first writes of a group wait for the ones that join it.
constexpr std::size_t kMaxGroup = 64;
} // namespace

struct Database::Queued {
    const GroupedWrite* work = nullptr;
    std::exception_ptr error;
    bool done = false;
};

void Database::writeGrouped(const GroupedWrite& work)
{
    Queued mine{&work, nullptr, false};
    std::unique_lock lock(m_queueMutex);
    m_queue.push_back(&mine);
    m_queueChanged.wait(lock, [&] { return mine.done || !m_leading; });
    if (!mine.done) {
        // This write leads the next group: it takes every write queued by the time the writer
        // connection is free, its own among them.
        m_leading = true;
        lock.unlock();
        std::vector<Queued*> group;
        {
            std::lock_guard writer(m_writeMutex);
            lock.lock();
            group.swap(m_queue);
            lock.unlock();
            commitGroup(group);
        }
        lock.lock();
        for (Queued* queued : group)
            queued->done = true;
        m_leading = false;
        m_queueChanged.notify_all();
    }
    if (mine.error)
        std::rethrow_exception(mine.error);
}

std::size_t Database::queuedWrites()
{
    std::lock_guard lock(m_queueMutex);
    return m_queue.size();
}

void Database::commitGroup(std::vector<Queued*>& group)
{
    sqlite3* db = m_writer->db;
    // `cause`: what a write threw that ended the whole transaction (a full disk), which every
    // write of the group then answers.
    const auto failAll = [&](const std::string& what, std::exception_ptr cause = nullptr) {
        // Also the writes that had failed alone: their answers rested on the group's state.
        const auto error = cause ? cause : std::make_exception_ptr(SqliteError::of(db, what));
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (Queued* queued : group)
            queued->error = error;
    };
    try {
        m_identity.check();
    } catch (...) {
        failAll("begin", std::current_exception());
        return;
    }
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failAll("begin");
        return;
    }
    // What the writes that stood changed, in their order.
    CommittedWrites changes;
    for (std::size_t i = 0; i < group.size(); ++i) {
        Queued* queued = group[i];
        if (sqlite3_exec(db, "SAVEPOINT grouped", nullptr, nullptr, nullptr) != SQLITE_OK) {
            failAll("savepoint");
            return;
        }
        try {
            WriteTxn txn(*m_writer);
            txn.m_db = this;
            (*queued->work)(txn);
            if (!txn.m_changes.empty())
                changes.push_back(std::move(txn.m_changes));
        } catch (...) {
            queued->error = std::current_exception();
            // An I/O error may have rolled the whole transaction back already.
            if (sqlite3_get_autocommit(db)) {
                failAll("rollback", queued->error);
                return;
            }
            if (sqlite3_exec(db, "ROLLBACK TO grouped", nullptr, nullptr, nullptr) != SQLITE_OK) {
                failAll("rollback");
                return;
            }
        }
        if (sqlite3_exec(db, "RELEASE grouped", nullptr, nullptr, nullptr) != SQLITE_OK) {
            failAll("release");
            return;
        }
        if (i + 1 == group.size() && group.size() < kMaxGroup) {
            // Writes that queued meanwhile share this commit's fsync instead of waiting for it.
            std::lock_guard lock(m_queueMutex);
            const std::size_t taken = std::min(m_queue.size(), kMaxGroup - group.size());
            group.insert(group.end(), m_queue.begin(), m_queue.begin() + taken);
            m_queue.erase(m_queue.begin(), m_queue.begin() + taken);
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failAll("commit");
        return;
    }
    // Still under the writer's lock: the next group commits after this one is told.
    published(std::move(changes));
}

bool Database::hasIndex(const Path& path, const Path& child) const
{
    const std::string name = child.empty() ? std::string() : joinPath(child).substr(1);
    return std::any_of(m_options.indexes.begin(), m_options.indexes.end(), [&](const IndexRule& r) {
        return r.child == name && matchesPattern(r.pattern, path);
    });
}

std::vector<ConnectionSettings> Database::connectionSettings()
{
    std::vector<ConnectionSettings> out;
    {
        std::lock_guard lock(m_writeMutex);
        out.push_back(m_writer->settings());
    }
    std::lock_guard lock(m_poolMutex);
    for (const auto& c : m_idle)
        out.push_back(c->settings());
    return out;
}

} // namespace tq::store
