/*
 * Sorts SQLite failures into faults of the data folder and keeps the state that follows from them.
 * noteFailure classifies an exception with faultOf, then either counts a full disk, which a later
 * noteWritten clears, or hands the fault to enterReadOnly, which nothing here undoes. One mutex
 * guards the counters and log times, while the two atomics let readOnly and the usual noteWritten
 * run without it. statusOf and textOf turn a fault into the answer and must stay in step.
 */
#include "engine/store_health.h"

#include "engine/sqlite_statement.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace tq::store {

namespace {

constexpr auto kLogInterval = std::chrono::minutes(1);
// Less room than this on the folder's file system explains an I/O error as a full disk.
constexpr unsigned long long kNoRoomBytes = 1024 * 1024;

bool isIoError(const std::exception& error)
{
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    return sqlite && sqlite->primaryCode() == SQLITE_IOERR;
}

// SQLite tells the errno behind an I/O error only for some of them (not for a commit's), so a
// file system that has no room left says it instead.
bool hasNoRoom(const std::filesystem::path& dir)
{
    // A failed statvfs counts as having room, so the I/O error keeps its first classification.
    // With blocks of 4096 bytes, 255 available ones are too few and 256 are exactly enough.
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0)
        return false;
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kNoRoomBytes;
}

std::string checkCommand(const std::filesystem::path& dataDir)
{
    return "tallyquill-store check --data " + dataDir.string();
}

} // namespace

StoreFault faultOf(const std::exception& error)
{
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    if (!sqlite)
        return StoreFault::None;
    // The primary code groups the extended ones, so each case covers a whole family; only the
    // out-of-memory test below needs the full code. Other codes, such as a busy database, fall to
    // None and leave the store writable.
    switch (sqlite->primaryCode()) {
    case SQLITE_FULL:
        return StoreFault::Full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreFault::Damaged;
    case SQLITE_IOERR:
        if (sqlite->systemErrno() == ENOSPC || sqlite->systemErrno() == EDQUOT)
            return StoreFault::Full;
        // Out of memory, not a fault of the folder.
        if (sqlite->code() == SQLITE_IOERR_NOMEM)
            return StoreFault::None;
        return StoreFault::Unwritable;
    case SQLITE_CANTOPEN:
        // Out of file descriptors (a crowd of connections) says nothing of the folder.
        if (sqlite->systemErrno() == EMFILE || sqlite->systemErrno() == ENFILE)
            return StoreFault::None;
        return StoreFault::Unwritable;
    case SQLITE_READONLY:
        return StoreFault::Unwritable;
    default:
        return StoreFault::None;
    }
}

StoreFault faultOf(std::exception_ptr error)
{
    // Rethrowing is how the type behind an exception_ptr is recovered. A null pointer, or
    // something thrown that is not a std::exception, ends as None.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return faultOf(e);
    } catch (...) {
    }
    return StoreFault::None;
}

StoreHealth::StoreHealth(std::filesystem::path dataDir, Log log)
    : m_dataDir(std::move(dataDir))
    , m_log(std::move(log))
{
}

// The caller holds m_mutex, as both references are plain members. With a line logged at 0 s,
// failures at 10 s and 20 s are only counted, and one at 70 s is logged with "2 more". Only a
// logged line moves `last`, so a steady stream of failures still gets its line each minute.
bool StoreHealth::logLimited(Clock::time_point& last, std::uint64_t& unlogged,
                             const std::string& line)
{
    const auto now = Clock::now();
    if (last != Clock::time_point{} && now - last < kLogInterval) {
        ++unlogged;
        return false;
    }
    last = now;
    std::string text = line;
    if (unlogged > 0)
        text += " (" + std::to_string(unlogged) + " more since the last such line)";
    unlogged = 0;
    if (m_log)
        m_log(text);
    return true;
}

StoreFault StoreHealth::noteFailure(const std::exception& error, const std::string& what)
{
    StoreFault fault = faultOf(error);
    // Done before the branches below: left as Unwritable, a full disk reported as a bare I/O error
    // would make the store read-only until restart.
    if (fault == StoreFault::Unwritable && isIoError(error) && hasNoRoom(m_dataDir))
        fault = StoreFault::Full;
    const std::string cause = what + ": " + error.what();
    if (fault == StoreFault::Full) {
        // The log callback runs under this lock, which is not recursive, so it must not call
        // noteFailure or enterReadOnly on the same object.
        std::lock_guard lock(m_mutex);
        // Counts each refusal since writes last resumed, whereas m_unloggedFull counts just those
        // whose line was held back.
        ++m_refusedFull;
        m_wasFull = true;
        if (logLimited(
                m_lastFull, m_unloggedFull,
                "the data folder " + m_dataDir.string() +
                    " is full: writes are answered 507 until there is room on its disk, then "
                    "they resume by themselves; reads go on (" +
                    cause + ")"))
            m_fullLogged = true;
        // Returns before any call to enterReadOnly, so the next write is tried again.
        return fault;
    }
    if (fault == StoreFault::None)
        return fault;
    // The file SQLite named is preferred because the folder may hold several; the folder stands in
    // when the error carries no name.
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    const std::string file =
        sqlite && !sqlite->file().empty() ? sqlite->file() : m_dataDir.string();
    if (fault == StoreFault::Damaged)
        enterReadOnly(fault, "the database file " + file + " is damaged (" + cause +
                                 "): the store is read-only from now on, reads go on where "
                                 "they can; stop it and run `" +
                                 checkCommand(m_dataDir) + "`");
    else
        enterReadOnly(fault, "the data folder " + m_dataDir.string() +
                                 " can no longer be written (" + cause +
                                 "): the store is read-only from now on, reads go on where "
                                 "they can; give the folder back its disk or its rights, then "
                                 "restart the store");
    return fault;
}

void StoreHealth::enterReadOnly(StoreFault fault, const std::string& why)
{
    int none = static_cast<int>(StoreFault::None);
    std::lock_guard lock(m_mutex);
    // The first fault wins: a Damaged noted after Unwritable leaves the mode as it was and is only
    // logged, at the limited rate. Starting m_lastOther here holds back repeats for the first
    // minute.
    if (m_readOnly.compare_exchange_strong(none, static_cast<int>(fault))) {
        m_lastOther = Clock::now();
        if (m_log)
            m_log(why);
        return;
    }
    logLimited(m_lastOther, m_unloggedOther, "still read-only: " + why);
}

void StoreHealth::noteWritten()
{
    // Keeps the common write free of the lock. The exchange under the lock then lets just one of
    // several concurrent writers announce the recovery.
    if (!m_wasFull.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(m_mutex);
    if (!m_wasFull.exchange(false))
        return;
    // Said once per line that told of the full disk, so that a disk on the edge of full does
    // not log twice a write.
    if (m_fullLogged && m_log)
        m_log("the data folder " + m_dataDir.string() + " has room again: writes resume (" +
              std::to_string(m_refusedFull) + " refused for lack of space)");
    // m_lastFull and m_unloggedFull are kept on purpose: a disk that fills again within the minute
    // stays quiet, and its held-back failures appear in the next full-disk line.
    m_fullLogged = false;
    m_refusedFull = 0;
}

std::optional<StoreFault> StoreHealth::readOnly() const
{
    const auto fault = static_cast<StoreFault>(m_readOnly.load());
    if (fault == StoreFault::None)
        return std::nullopt;
    return fault;
}

int StoreHealth::statusOf(StoreFault fault, bool refusedWrite)
{
    // `refusedWrite` matters only for Damaged; the other faults give the same status either way.
    // None leaves the switch and shares the general 500.
    switch (fault) {
    case StoreFault::Full:
        return 507;
    case StoreFault::Damaged:
        // The request that found the damage; the writes refused after it are 503.
        return refusedWrite ? 503 : 500;
    case StoreFault::Unwritable:
        return 503;
    case StoreFault::None:
        break;
    }
    return 500;
}

std::string StoreHealth::textOf(StoreFault fault, bool refusedWrite)
{
    // Follows the same cases as statusOf, so the 500 answers carry the generic text and the 503
    // and 507 ones say what is wrong with the store.
    switch (fault) {
    case StoreFault::Full:
        return errors::kInsufficientStorage;
    case StoreFault::Damaged:
        return refusedWrite ? errors::kReadOnlyDamaged : "Internal server error";
    case StoreFault::Unwritable:
        return errors::kReadOnlyUnwritable;
    case StoreFault::None:
        break;
    }
    return "Internal server error";
}

} // namespace tq::store
