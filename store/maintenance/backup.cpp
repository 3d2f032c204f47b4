/*
 * Packs the store's databases into one archive, also while a store is serving them, and puts such
 * an archive back. A backup takes a snapshot, copies and checks it in a work folder beside the
 * target, and shows the archive under its final name only by a last rename. A restore locks the
 * data folder, unpacks under temporary names inside it and checks the files, and only then sets
 * the present ones aside and renames the new ones into place. In both, Leftovers clears temporary
 * files on success and on failure alike.
 */
#include "maintenance/backup.h"

#include "engine/database.h"
#include "engine/file_check.h"
#include "engine/sqlite_statement.h"
#include "maintenance/backup_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <thread>

namespace tq::store {

namespace fs = std::filesystem;

namespace {

// A rename is a change to the folder, which syncing the file itself does not cover. This is a best
// effort: a folder that cannot be opened or synced is not reported.
void syncFolder(const fs::path& folder)
{
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// True for the folder itself as well. For the folder /d, /d/a gives "a" and counts as inside,
// while /x gives "../x" and does not. Symbolic links are resolved first, so a link that leads into
// the folder is seen as inside.
bool isInside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative =
        fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

// Removes what a command left half made.
class Leftovers {
public:
    // Uses the error_code form because it may run while an exception is on its way. A path already
    // renamed to its final place is simply missing by then, which is no error.
    ~Leftovers()
    {
        std::error_code ec;
        for (const auto& path : m_paths)
            fs::remove_all(path, ec);
    }
    void add(const fs::path& path) { m_paths.push_back(path); }

private:
    std::vector<fs::path> m_paths;
};

} // namespace

// If the plain open throws, tries again with the flag that requireIntact uses too; a failure of
// that second try reaches the caller.
std::unique_ptr<DatabaseFile> openToRead(const fs::path& file)
{
    try {
        return std::make_unique<DatabaseFile>(file);
    } catch (const std::exception&) {
        return std::make_unique<DatabaseFile>(file, true);
    }
}

// Creates the file itself before SQLite sees it, so that it is the owner's alone from the start
// and an existing file or link is refused. SQLite takes the empty file as an empty database.
OwnedDatabase createDatabase(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    ::close(fd);
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the result is checked, since SQLite may hand out a connection that needs
    // closing even when opening failed.
    OwnedDatabase owned(db, sqlite3_close);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string() + ": " + sqlite3_errstr(rc));
    return owned;
}

// Local time as "20250131-090500", which sorts by age. Two calls within one second give the same
// text; in restoreFolder the second mkdir then fails before anything is moved.
std::string fileTimestamp()
{
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", std::localtime(&now));
    return text;
}

void copyDatabase(sqlite3* source, const fs::path& target)
{
    const OwnedDatabase owned = createDatabase(target);
    sqlite3* copy = owned.get();
    // The error is read from `copy` because SQLite leaves it on the destination connection.
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    if (!backup)
        throw std::runtime_error("cannot copy into " + target.string() + ": " +
                                 sqlite3_errmsg(copy));
    int rc = SQLITE_OK;
    // One step copies every page inside the source's one read transaction.
    for (int tries = 0; tries < 200; ++tries) {
        // A busy or locked database is tried again every 50 ms, 200 times at most, so about ten
        // seconds of waiting. If it is still busy then, the check for SQLITE_DONE below throws.
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Comes before that check so that the backup object is released on failure too.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("cannot copy into " + target.string() + ": " + sqlite3_errstr(rc));
    // The pages carry the source's write-ahead mode; the copy is a file of its own.
    exec(copy, "PRAGMA journal_mode=DELETE");
}

// SQLite answers a single row "ok", or up to 20 rows of problems, which are gathered into the one
// exception.
void requireIntact(const fs::path& file)
{
    DatabaseFile db(file, true);
    Statement check(db.get(), "PRAGMA integrity_check(20)");
    std::string problems;
    while (check.step()) {
        if (check.textView(0) != "ok")
            problems += "\n  " + check.columnText(0);
    }
    if (!problems.empty())
        throw std::runtime_error(file.string() + " fails SQLite's integrity check:" + problems);
}

std::vector<CopiedFile> backupFolder(const fs::path& dataDir, const fs::path& target)
{
    if (!fs::exists(dataDir / "store.db"))
        throw std::runtime_error("the folder " + dataDir.string() +
                                 " holds no store (no store.db)");
    if (fs::is_directory(target))
        throw std::runtime_error(target.string() +
                                 " is a folder: name the backup file to write in it");
    // A bare file name has no parent path and means the current folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(folder))
        throw std::runtime_error("the folder " + folder.string() + " of the backup does not exist");
    if (isInside(folder, dataDir))
        throw std::runtime_error("the backup cannot go into the data folder " + dataDir.string() +
                                 ": put it outside, best on another disk");

    Leftovers leftovers;
    // Beside the target, so that the last rename stays within one file system; the process id
    // keeps two backups running at once apart.
    const std::string stem = target.string() + ".tmp-" + std::to_string(::getpid());
    const fs::path work = stem + ".d";
    const fs::path packed = stem;
    fs::remove_all(work);
    fs::remove(packed);
    leftovers.add(work);
    leftovers.add(packed);
    if (::mkdir(work.c_str(), 0700) != 0)
        throw std::runtime_error("cannot create " + work.string() + ": " + std::strerror(errno));

    // `names` and `sources` run in parallel by index. The inner block closes the sources before
    // checking and packing begin, as an open read transaction keeps a serving store from resetting
    // its write-ahead log.
    std::vector<std::string> names;
    {
        std::vector<std::unique_ptr<DatabaseFile>> sources;
        for (const auto& name : storeDatabases()) {
            if (fs::exists(dataDir / name)) {
                sources.push_back(openToRead(dataDir / name));
                names.push_back(name);
            }
        }
        // Both snapshots are taken before either is copied, so that they show one moment.
        for (const auto& source : sources) {
            // BEGIN alone takes no snapshot in SQLite; the first read does, hence the query whose
            // result is not used.
            exec(source->get(), "BEGIN");
            Statement(source->get(), "SELECT count(*) FROM sqlite_schema").step();
        }
        for (std::size_t i = 0; i < sources.size(); ++i)
            copyDatabase(sources[i]->get(), work / names[i]);
    }
    std::vector<ArchiveMember> members;
    std::vector<CopiedFile> copied;
    for (const auto& name : names) {
        // Checks the copy, not the source, as the copy is what gets packed.
        requireIntact(work / name);
        members.push_back({name, work / name});
        copied.push_back({name, fs::file_size(work / name)});
    }
    writeArchive(packed, members);
    // Replaces an earlier backup of that name in one step; until here the earlier one is still
    // whole.
    if (::rename(packed.c_str(), target.c_str()) != 0)
        throw std::runtime_error("cannot rename " + packed.string() + " to " + target.string() +
                                 ": " + std::strerror(errno));
    syncFolder(folder);
    return copied;
}

RestoredFolder restoreFolder(const fs::path& dataDir, const fs::path& backup)
{
    if (!fs::is_regular_file(backup))
        throw std::runtime_error("cannot read the backup " + backup.string());
    // As a store would: refused while one serves the folder, which stays the store's.
    const FolderLock lock(dataDir);
    const std::string prefix = ".restore-";
    Leftovers leftovers;
    // Clears what an interrupted restore left and registers the names before unpacking, so that a
    // failure halfway through the archive is cleaned up too.
    for (const auto& name : storeDatabases()) {
        fs::remove(dataDir / (prefix + name));
        leftovers.add(dataDir / (prefix + name));
    }
    const std::vector<std::string> names =
        extractArchive(backup, dataDir, prefix, storeDatabases());
    if (std::find(names.begin(), names.end(), "store.db") == names.end())
        throw std::runtime_error(backup.string() + " holds no store.db");
    RestoredFolder out;
    // The unpacked files are checked before the first present file is touched, so a damaged backup
    // leaves the store as it was.
    for (const auto& name : names) {
        requireIntact(dataDir / (prefix + name));
        out.files.push_back({name, fs::file_size(dataDir / (prefix + name))});
    }

    const fs::path aside = dataDir / ("before-restore-" + fileTimestamp());
    // Goes through the store's databases, not just those in the backup: one that the backup lacks
    // is moved aside too, so that it does not stay beside restored files of another time.
    for (const auto& name : storeDatabases()) {
        const bool replaced = std::find(names.begin(), names.end(), name) != names.end();
        // The write-ahead files have to go, since SQLite could apply an old "-wal" to the restored
        // database. The empty suffix, the database itself, comes last.
        for (const char* suffix : {"-wal", "-shm", ""}) {
            const fs::path file = dataDir / (name + suffix);
            if (!fs::exists(fs::symlink_status(file)))
                continue;
            // Made for the first file found, so a folder without databases gets no such subfolder
            // and `setAside` stays empty.
            if (out.setAside.empty()) {
                if (::mkdir(aside.c_str(), 0700) != 0)
                    throw std::runtime_error("cannot create " + aside.string() + ": " +
                                             std::strerror(errno));
                out.setAside = aside;
            }
            const fs::path kept = aside / (name + suffix);
            // The database itself is linked, so that its folder never lacks it: the restored
            // file then replaces it in one rename.
            const bool linked =
                *suffix == '\0' && replaced && ::link(file.c_str(), kept.c_str()) == 0;
            // Also the way for a database that is not being replaced, and for file systems where
            // the hard link fails.
            if (!linked && ::rename(file.c_str(), kept.c_str()) != 0)
                throw std::runtime_error("cannot move " + file.string() +
                                         " aside: " + std::strerror(errno));
        }
    }
    for (const auto& name : names) {
        const fs::path staged = dataDir / (prefix + name);
        if (::rename(staged.c_str(), (dataDir / name).c_str()) != 0)
            throw std::runtime_error("cannot put " + name + " in place: " + std::strerror(errno));
    }
    syncFolder(dataDir);
    if (!out.setAside.empty())
        syncFolder(out.setAside);
    return out;
}

} // namespace tq::store
