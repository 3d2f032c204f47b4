#pragma once

#include <filesystem>
#include <optional>

namespace tq::store {

// The store's maintenance commands: each says what it did on standard output, or why it
// could not on standard error, and returns the program's exit code.
int backupCommand(const std::filesystem::path& dataDir, const std::filesystem::path& file);
int restoreCommand(const std::filesystem::path& dataDir, const std::filesystem::path& file);
// Recovers a damaged folder into `into`, by default a new folder beside it.
int checkCommand(const std::filesystem::path& dataDir,
                 const std::optional<std::filesystem::path>& into);

} // namespace tq::store
