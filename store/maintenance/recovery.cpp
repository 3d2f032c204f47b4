/*
 * Builds a new folder from the databases of a checked one. recoverFolder has sound files copied
 * whole and sends the others to salvageDatabase, which recreates each table from its stored SQL
 * and fills it through salvageTable. That reads forward until the damage and, only if it was
 * stopped, backward from the end, so what is lost lies between the two passes. Whatever could not
 * be read is noted in the file's RecoveredFile, while a failure to write the new database throws.
 * Each result must pass requireIntact before the next file is begun.
 */
#include "maintenance/recovery.h"

#include "engine/key.h"
#include "engine/sqlite_statement.h"
#include "maintenance/backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tq::store {

namespace fs = std::filesystem;

namespace {

// An SQL identifier in double quotes, with quotes inside it doubled: a"b becomes "a""b".
std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (const char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The tree's path a row of the store's table stands for.
std::string describePath(const std::string& encoded)
{
    std::string out;
    for (const std::string_view segment : encodedSegments(encoded)) {
        out += '/';
        out += decodeSegment(segment);
    }
    return out.empty() ? "/" : out;
}

// `rows` counts the rows read, also those the insert ignored; `last` stays empty when not one was
// read.
struct Pass {
    std::uint64_t rows = 0;
    bool stopped = false;
    // The first column of the last row read.
    std::optional<std::string> last;
};

// Copies the rows `select` reads until it ends or meets the damage.
Pass copyRows(sqlite3* from, const std::string& select, sqlite3_stmt* insert, int columns)
{
    Pass pass;
    sqlite3_stmt* rows = nullptr;
    // A table that cannot even be prepared counts as stopped at once, so the caller still tries
    // from the other end and reports the loss.
    if (sqlite3_prepare_v2(from, select.c_str(), -1, &rows, nullptr) != SQLITE_OK) {
        pass.stopped = true;
        return pass;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_value(insert, c + 1, sqlite3_column_value(rows, c));
        // A failure here concerns the new file, not the damage, so it throws instead of ending the
        // pass. The reset comes first because a statement cannot be bound again while it is still
        // running.
        const int inserted = sqlite3_step(insert);
        sqlite3_reset(insert);
        if (inserted != SQLITE_DONE) {
            sqlite3_finalize(rows);
            throw std::runtime_error(std::string("cannot write a recovered row: ") +
                                     sqlite3_errstr(inserted));
        }
        // A NULL or zero-length value comes back as a null pointer, replaced by "" with length 0.
        const auto* key = static_cast<const char*>(sqlite3_column_blob(rows, 0));
        pass.last.emplace(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(rows, 0)));
        ++pass.rows;
    }
    // Anything but SQLITE_DONE means the read broke off early.
    pass.stopped = rc != SQLITE_DONE;
    sqlite3_finalize(rows);
    return pass;
}

struct SchemaEntry {
    std::string type, name, sql;
};

void salvageTable(sqlite3* from, sqlite3* to, const std::string& table, RecoveredFile& out)
{
    std::string order;
    int columns = 0;
    {
        // `pk` is a column's place in the primary key, counted from 1, and 0 outside it. For a key
        // (a, b) and a further column c, this gives three columns and the order "a" DESC, "b"
        // DESC.
        Statement info(from, "SELECT name, pk FROM pragma_table_info(?1) ORDER BY pk");
        info.text(1, table);
        while (info.step()) {
            ++columns;
            if (info.columnInt(1) > 0)
                order +=
                    std::string(order.empty() ? "" : ", ") + quoted(info.columnText(0)) + " DESC";
        }
    }
    // A table without a primary key does have a rowid to walk backward.
    if (order.empty())
        order = "rowid DESC";
    std::string values;
    for (int c = 0; c < columns; ++c)
        values += c == 0 ? "?" : ", ?";
    sqlite3_stmt* insert = nullptr;
    // In a table with a primary key, OR IGNORE drops a row the backward pass meets again after the
    // forward one has stored it.
    const std::string sql = "INSERT OR IGNORE INTO " + quoted(table) + " VALUES(" + values + ")";
    if (sqlite3_prepare_v2(to, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot recover " + table + ": " + sqlite3_errmsg(to));
    // Finalizes the insert on every way out, including an exception from copyRows.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(insert, sqlite3_finalize);
    const Pass forward = copyRows(from, "SELECT * FROM " + quoted(table), insert, columns);
    out.rows += forward.rows;
    if (!forward.stopped)
        return;
    const Pass backward =
        copyRows(from, "SELECT * FROM " + quoted(table) + " ORDER BY " + order, insert, columns);
    out.rows += backward.rows;
    // Keys of the accounts' tables are e-mails and token hashes: only the tree's are named.
    if (table == "nodes" && out.name == "store.db")
        out.lost.push_back(
            "the values after " + (forward.last ? describePath(*forward.last) : "the start") +
            " and before " + (backward.last ? describePath(*backward.last) : "the end") +
            " (records there are missing or incomplete)");
    else
        out.lost.push_back("some rows of the table " + table);
}

void salvageDatabase(const fs::path& file, const fs::path& target, RecoveredFile& out)
{
    // Made before the source is read, so a file whose list of tables is unreadable still leaves an
    // empty database in the new folder.
    const OwnedDatabase owned = createDatabase(target);
    sqlite3* to = owned.get();
    std::unique_ptr<DatabaseFile> from;
    std::vector<SchemaEntry> schema;
    try {
        from = openToRead(file);
        // Indexes SQLite makes itself for keys and unique columns have no SQL; creating the table
        // brings them back.
        Statement list(from->get(), "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT "
                                    "NULL ORDER BY rowid");
        while (list.step())
            schema.push_back({list.columnText(0), list.columnText(1), list.columnText(2)});
    } catch (const std::exception& e) {
        out.lost.push_back(std::string("its list of tables, so nothing of it: ") + e.what());
        return;
    }
    // One transaction for the whole file spares a commit for each row.
    exec(to, "BEGIN");
    for (const auto& entry : schema) {
        // Names starting with "sqlite_" are reserved, and SQLite refuses to create them.
        if (entry.type != "table" || entry.name.starts_with("sqlite_"))
            continue;
        exec(to, entry.sql.c_str());
        salvageTable(from->get(), to, entry.name, out);
    }
    // Indexes last: they are rebuilt from the rows recovered.
    for (const auto& entry : schema) {
        // Views and triggers come here too, so no trigger fires on the rows being copied. One that
        // fails is noted as lost and the others go on.
        if (entry.type != "table" &&
            sqlite3_exec(to, entry.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            out.lost.push_back("the " + entry.type + " " + entry.name + ": " + sqlite3_errmsg(to));
    }
    exec(to, "COMMIT");
}

} // namespace

std::vector<RecoveredFile> recoverFolder(const std::vector<FileCheck>& checks, const fs::path& into)
{
    // mkdir fails on an existing folder, so recovered files are never mixed with others.
    if (::mkdir(into.c_str(), 0700) != 0)
        throw std::runtime_error("cannot create the folder " + into.string() + ": " +
                                 std::strerror(errno));
    std::vector<RecoveredFile> out;
    for (const FileCheck& check : checks) {
        if (check.state == FileCheck::State::Absent)
            continue;
        RecoveredFile file{check.file.filename().string(), false, 0, {}};
        const fs::path target = into / file.name;
        if (check.state == FileCheck::State::Sound) {
            const auto from = openToRead(check.file);
            // copyDatabase copies the snapshot of the transaction its source is in, so one has to
            // be open.
            exec(from->get(), "BEGIN");
            copyDatabase(from->get(), target);
            file.whole = true;
        } else {
            salvageDatabase(check.file, target, file);
        }
        // By now salvageDatabase has closed its connection, so the check reads the finished file.
        requireIntact(target);
        out.push_back(std::move(file));
    }
    return out;
}

} // namespace tq::store
