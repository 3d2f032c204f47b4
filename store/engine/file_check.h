#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace tq::store {

// A connection to an existing database file: it creates nothing and, closed, leaves the
// write-ahead log as it found it, so that looking at a damaged file changes nothing of it.
class DatabaseFile {
public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit DatabaseFile(const std::filesystem::path& file, bool readOnly = false);
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

struct FileCheck {
    enum class State { Absent, Sound, Damaged, Unreadable };
    std::filesystem::path file;
    State state = State::Absent;
    // What SQLite found, a few lines at most.
    std::vector<std::string> problems;
};

// The databases of a data folder, in the order they are checked and copied.
const std::vector<std::string>& storeDatabases();

// SQLite's quick check of one file: every page and record readable and well formed.
FileCheck checkDatabase(const std::filesystem::path& file);
std::vector<FileCheck> checkDataFolder(const std::filesystem::path& dir);
// Throws std::runtime_error, naming the file and what to do, when a database of the folder is
// damaged or cannot be checked.
void refuseDamagedFiles(const std::filesystem::path& dir);

} // namespace tq::store
