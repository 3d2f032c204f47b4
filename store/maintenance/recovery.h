#pragma once

#include "engine/file_check.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tq::store {

struct RecoveredFile {
    std::string name;
    // Sound, and copied whole; else its readable rows were copied one by one.
    bool whole = false;
    std::uint64_t rows = 0;
    // What could not be read, one line each.
    std::vector<std::string> lost;
};

// Copies what SQLite can read of the databases `checks` found into `into`, a new folder a
// store can serve: a sound file whole, a damaged one table by table, each table's rows read
// from its start and, past the damage, from its end. Throws std::runtime_error.
std::vector<RecoveredFile> recoverFolder(const std::vector<FileCheck>& checks,
                                         const std::filesystem::path& into);

} // namespace tq::store
