#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Runs SQL without results; throws std::runtime_error with SQLite's message.
inline void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "exec";
        sqlite3_free(error);
        throw std::runtime_error("database: " + message);
    }
}

// One prepared statement; binds chain, errors throw std::runtime_error.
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
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_reset(m_stmt);
        throw std::runtime_error("database: step: " + message);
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
    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error(std::string("database: ") + what + ": " + sqlite3_errmsg(m_db));
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace tq::store
