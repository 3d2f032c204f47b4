#include "engine/file_check.h"

#include "engine/sqlite_statement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace tq::store {

namespace {

// Enough to say what is wrong; the check command lists them.
constexpr int kMostProblems = 20;

bool isDamage(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// The check reads the pages in the order of their trees, one by one: from a cold disk that
// took 16 s for 1.7 GB, against 3 s with the file read through once beforehand. A file
// that fits the memory well is read ahead; the store then serves it from the page cache too.
void readAhead(const std::filesystem::path& file, off_t size)
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0 || size > static_cast<off_t>(pages / 4) * pageSize)
        return;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    // Into the page cache without a copy: a file already there costs next to nothing.
    constexpr off_t kChunk = 8 << 20;
    for (off_t at = 0; at < size; at += kChunk) {
        if (::readahead(fd, at, kChunk) != 0)
            break;
    }
    ::close(fd);
}

} // namespace

DatabaseFile::DatabaseFile(const std::filesystem::path& file, bool readOnly)
{
    configureSqlite();
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "open";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(m_db, 10000);
}

DatabaseFile::~DatabaseFile()
{
    sqlite3_close(m_db);
}

const std::vector<std::string>& storeDatabases()
{
    static const std::vector<std::string> names{"store.db", "accounts.db"};
    return names;
}

FileCheck checkDatabase(const std::filesystem::path& file)
{
    FileCheck out{file, FileCheck::State::Absent, {}};
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return out;
    // SQLite takes an empty file for an empty database (a store stopped as it made one).
    out.state = FileCheck::State::Sound;
    if (st.st_size == 0)
        return out;
    readAhead(file, st.st_size);
    try {
        DatabaseFile db(file);
        sqlite3_stmt* check = nullptr;
        const std::string sql = "PRAGMA quick_check(" + std::to_string(kMostProblems) + ")";
        int rc = sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &check, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(check)) != SQLITE_ROW)
                break;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            std::istringstream lines(text ? text : "");
            for (std::string line; std::getline(lines, line);) {
                if (line != "ok" && !line.starts_with("*** in database"))
                    out.problems.push_back(line);
            }
        }
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(db.get());
            out.problems.emplace_back(sqlite3_errmsg(db.get()));
            out.state = isDamage(code) ? FileCheck::State::Damaged : FileCheck::State::Unreadable;
        } else if (!out.problems.empty()) {
            out.state = FileCheck::State::Damaged;
        }
        sqlite3_finalize(check);
    } catch (const std::exception& e) {
        out.state = FileCheck::State::Unreadable;
        out.problems.emplace_back(e.what());
    }
    return out;
}

std::vector<FileCheck> checkDataFolder(const std::filesystem::path& dir)
{
    std::vector<FileCheck> out;
    for (const auto& name : storeDatabases())
        out.push_back(checkDatabase(dir / name));
    return out;
}

void refuseDamagedFiles(const std::filesystem::path& dir)
{
    for (const FileCheck& check : checkDataFolder(dir)) {
        if (check.state != FileCheck::State::Damaged && check.state != FileCheck::State::Unreadable)
            continue;
        const bool damaged = check.state == FileCheck::State::Damaged;
        throw std::runtime_error(
            "the store file " + check.file.string() +
            (damaged ? " is damaged (" : " cannot be checked (") + check.problems.front() +
            "): the store does not start on it. See the damage and " +
            "recover what can be read with: tallyquill-store check --data " + dir.string() +
            "; or put back a backup with: tallyquill-store restore --data " + dir.string() +
            " BACKUP");
    }
}

} // namespace tq::store
