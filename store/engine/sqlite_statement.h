#pragma once

#include <sqlite3.h>

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tq::store {

// Called before any connection opens: SQLite's memory statistics, on by default, take a global
// mutex on every allocation of every connection. Once SQLite has started it changes nothing.
inline void configureSqlite()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// A failure of SQLite: its extended result code, the system's errno behind an I/O error, and
// the file of the connection, so that the store can tell a full disk from a damaged file.
class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& message, int code, int systemErrno, std::string file)
        : std::runtime_error(message)
        , m_code(code)
        , m_errno(systemErrno)
        , m_file(std::move(file))
    {
    }
    // What went wrong on `db`, taken before anything else runs on it.
    static SqliteError of(sqlite3* db, const std::string& what)
    {
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        return SqliteError("database: " + what + ": " + (db ? sqlite3_errmsg(db) : "no connection"),
                           db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN,
                           db ? sqlite3_system_errno(db) : 0, file ? file : "");
    }
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    int systemErrno() const { return m_errno; }
    const std::string& file() const { return m_file; }

private:
    int m_code;
    int m_errno;
    std::string m_file;
};

// Which file a path named when a database was opened. SQLite in WAL mode goes on writing into a
// file that was removed or moved away with its folder, and what it writes then is lost: a write
// checks first that the path still names the file.
class FileIdentity {
public:
    FileIdentity() = default;
    explicit FileIdentity(std::string path)
        : m_path(std::move(path))
    {
        struct stat st {};
        if (::stat(m_path.c_str(), &st) == 0) {
            m_dev = st.st_dev;
            m_ino = st.st_ino;
        }
    }
    // Throws SqliteError (SQLITE_READONLY_DBMOVED) when the path names no file or another one.
    void check() const
    {
        if (m_path.empty())
            return;
        struct stat st {};
        if (::stat(m_path.c_str(), &st) != 0 || st.st_dev != m_dev || st.st_ino != m_ino)
            throw SqliteError("database: " + m_path + " was removed or moved away",
                              SQLITE_READONLY_DBMOVED, 0, m_path);
    }

private:
    std::string m_path;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

// Runs SQL without results; throws SqliteError with SQLite's message.
inline void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteError::of(db, "exec");
}

// One prepared statement; binds chain, errors throw SqliteError.
class Statement {
public:
    // `persistent` for statements kept and reused for the connection's lifetime.
    Statement(sqlite3* db, const char* sql, bool persistent = false)
        : m_db(db)
    {
        const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
        if (sqlite3_prepare_v3(db, sql, -1, flags, &m_stmt, nullptr) != SQLITE_OK)
            fail("prepare");
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& text(int index, std::string_view value)
    {
        sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& blob(int index, std::string_view value)
    {
        sqlite3_bind_blob(m_stmt, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int index, std::int64_t value)
    {
        sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }

    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Reset, or the next binds would be refused and the next step would run the old ones:
        // a grouped write's failure must leave its statements usable for its neighbours.
        SqliteError error = SqliteError::of(m_db, "step");
        sqlite3_reset(m_stmt);
        throw error;
    }
    // Runs a statement that returns no rows and readies it for another run; the number of
    // rows it changed.
    int run()
    {
        step();
        const int changed = sqlite3_changes(m_db);
        reset();
        return changed;
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    // Views stay valid until the next step or reset.
    std::string_view textView(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
    }
    std::string_view blobView(int column) const
    {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
    }
    std::string columnText(int column) const { return std::string(textView(column)); }
    std::string columnBlob(int column) const { return std::string(blobView(column)); }
    std::int64_t columnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    [[noreturn]] void fail(const char* what) const { throw SqliteError::of(m_db, what); }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace tq::store
