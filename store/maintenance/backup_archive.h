#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tq::store {

// A backup file is a POSIX tar archive (ustar) of the folder's databases followed by a
// "SHA256SUMS" member in the form sha256sum reads, so that tar and sha256sum can open it too.
struct ArchiveMember {
    std::string name;
    std::filesystem::path source;
};

// Writes `target`, a new file of mode 0600, and syncs it. Throws std::runtime_error.
void writeArchive(const std::filesystem::path& target, const std::vector<ArchiveMember>& members);

// Unpacks each member named in `allowed` into `folder`, as `prefix` + its name (mode 0600,
// synced), after checking every header and the sums; returns the names unpacked. Throws
// std::runtime_error for anything else in the file, a sum that differs or a short file.
std::vector<std::string> extractArchive(const std::filesystem::path& archive,
                                        const std::filesystem::path& folder,
                                        const std::string& prefix,
                                        const std::vector<std::string>& allowed);

} // namespace tq::store
