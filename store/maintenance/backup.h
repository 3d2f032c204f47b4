#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace tq::store {

struct CopiedFile {
    std::string name;
    std::uintmax_t bytes = 0;
};

// Copies the folder's databases, each a consistent snapshot taken at one moment, into one
// backup file (see backup_archive.h), checked, mode 0600, written under a temporary name and
// then renamed. It takes no lock: it works while a store serves the folder and writes.
// Throws std::runtime_error, leaving nothing under `target`.
std::vector<CopiedFile> backupFolder(const std::filesystem::path& dataDir,
                                     const std::filesystem::path& target);

struct RestoredFolder {
    std::vector<CopiedFile> files;
    // Where the files it replaced went; empty when it replaced none.
    std::filesystem::path setAside;
};

// Puts a backup into the folder of a stopped store (it takes the folder's lock), once every
// file of it has been checked; the files it replaces, with their -wal and -shm, go into a
// folder "before-restore-<time>" inside it. Throws std::runtime_error, changing nothing.
RestoredFolder restoreFolder(const std::filesystem::path& dataDir,
                             const std::filesystem::path& backup);

// The database `source` copied page by page into the new file `target` (mode 0600), in the
// snapshot of the transaction `source` is in, then made a file of its own (no write-ahead log).
void copyDatabase(sqlite3* source, const std::filesystem::path& target);
// An existing database opened to be read, writable when its folder lets it be.
std::unique_ptr<class DatabaseFile> openToRead(const std::filesystem::path& file);
using OwnedDatabase = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
// A new, empty database file of mode 0600; throws when `file` exists.
OwnedDatabase createDatabase(const std::filesystem::path& file);
// Throws std::runtime_error when SQLite's integrity check of the file finds anything.
void requireIntact(const std::filesystem::path& file);

// "20261217-043000", the local time, for the names of folders a command makes.
std::string fileTimestamp();

} // namespace tq::store
