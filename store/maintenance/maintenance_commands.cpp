/*
 * Runs the backup, restore and check commands: each calls the function that does the work, words
 * its result for a terminal and turns it into an exit code. Backup and restore share one shape, a
 * timed call whose exceptions end in failed(). checkCommand first reports on every file and stops
 * there if the folder is sound or holds no store; otherwise it passes the same check results on to
 * recoverFolder and prints the commands that would put the recovered folder into service.
 */
#include "maintenance/maintenance_commands.h"

#include "engine/file_check.h"
#include "maintenance/backup.h"
#include "maintenance/recovery.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace tq::store {

namespace fs = std::filesystem;

namespace {

// Decimal units: 1500000 bytes give "1.5 MB" and 2500 give "2.5 KB". The unit is chosen before
// rounding, so 999999 bytes show as "1000.0 KB".
std::string size(std::uintmax_t bytes)
{
    char text[32];
    if (bytes >= 1000 * 1000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1e3);
    return text;
}

// Joins names and sizes as in "a.db 1.5 MB, b.db 2.5 KB"; an empty list gives an empty string.
std::string filesLine(const std::vector<CopiedFile>& files)
{
    std::string out;
    for (const auto& file : files)
        out += (out.empty() ? "" : ", ") + file.name + " " + size(file.bytes);
    return out;
}

// The steady clock keeps the duration right when the system time is changed during a long copy.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the exit code as well, so a catch block can end the command with it.
int failed(const std::exception& e)
{
    std::cerr << "tallyquill-store: " << e.what() << "\n";
    return 1;
}

// The folder itself, also when given as "DIR/" or "DIR/.".
fs::path folderPath(const fs::path& dir)
{
    // Normalizing turns "DIR/." into "DIR/", whose file name is empty; the parent path then drops
    // the slash.
    fs::path path = fs::absolute(dir).lexically_normal();
    return path.has_filename() ? path : path.parent_path();
}

// There is no default case, so a compiler can warn when a state is added without a label.
const char* stateLabel(FileCheck::State state)
{
    switch (state) {
    case FileCheck::State::Absent:
        return "absent";
    case FileCheck::State::Sound:
        return "ok";
    case FileCheck::State::Damaged:
        return "DAMAGED";
    case FileCheck::State::Unreadable:
        break;
    }
    return "cannot be checked";
}

} // namespace

int backupCommand(const fs::path& dataDir, const fs::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        const auto files = backupFolder(dataDir, file);
        std::printf("backup written to %s (%s, checked) in %.1f s\n", file.c_str(),
                    filesLine(files).c_str(), secondsSince(start));
    } catch (const std::exception& e) {
        return failed(e);
    }
    return 0;
}

int restoreCommand(const fs::path& dataDir, const fs::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        const RestoredFolder restored = restoreFolder(dataDir, file);
        std::printf("restored %s into %s (%s, checked) in %.1f s\n", file.c_str(), dataDir.c_str(),
                    filesLine(restored.files).c_str(), secondsSince(start));
        // The path is empty when the folder had no files to replace, and then there is nothing to
        // clean up.
        if (!restored.setAside.empty())
            std::printf("the files it replaced are in %s: remove that folder once the store "
                        "serves what you expect\n",
                        restored.setAside.c_str());
    } catch (const std::exception& e) {
        return failed(e);
    }
    return 0;
}

int checkCommand(const fs::path& dataDir, const std::optional<fs::path>& into)
{
    const std::vector<FileCheck> checks = checkDataFolder(dataDir);
    bool sound = true;
    bool any = false;
    for (const FileCheck& check : checks) {
        const std::string name = check.file.filename().string();
        std::printf("%s: %s\n", name.c_str(), stateLabel(check.state));
        // An absent file is listed but does not count against the folder: one sound file and one
        // absent file still give exit code 0.
        if (check.state == FileCheck::State::Absent)
            continue;
        any = true;
        sound = sound && check.state == FileCheck::State::Sound;
        for (const auto& problem : check.problems)
            std::printf("  %s\n", problem.c_str());
    }
    // Tested before `sound`, which is still true when every file is absent.
    if (!any) {
        std::cerr << "tallyquill-store: the folder " << dataDir.string() << " holds no store\n";
        return 1;
    }
    if (sound)
        return 0;

    // The suffix has to follow the folder's own name: "/srv/data/" unchanged would give
    // "/srv/data/-recovered-...", a folder inside the damaged one.
    const fs::path folder = folderPath(dataDir);
    const fs::path target =
        into ? *into : fs::path(folder.string() + "-recovered-" + fileTimestamp());
    try {
        const auto recovered = recoverFolder(checks, target);
        std::printf("\nwhat could be read is in %s:\n", target.c_str());
        for (const auto& file : recovered) {
            if (file.whole)
                std::printf("  %s: copied whole\n", file.name.c_str());
            else
                std::printf("  %s: %llu rows read\n", file.name.c_str(),
                            static_cast<unsigned long long>(file.rows));
            for (const auto& lost : file.lost)
                std::printf("    not read: %s\n", lost.c_str());
        }
        const std::string recoveredDir = target.string();
        // The arguments follow the text's order: the recovered folder three times, then the
        // original folder as the place to restore into, then the recovered folder again for the
        // backup's name.
        std::printf("\nLook at it with a store of its own on another port (sign in as before):\n"
                    "  tallyquill-store --data %s --port 9001\n"
                    "To serve it in place of the damaged folder, stop that store, then:\n"
                    "  tallyquill-store backup --data %s %s.backup\n"
                    "  tallyquill-store restore --data %s %s.backup\n"
                    "A backup made before the damage may hold more: restore it instead if so.\n",
                    recoveredDir.c_str(), recoveredDir.c_str(), recoveredDir.c_str(),
                    dataDir.c_str(), recoveredDir.c_str());
    } catch (const std::exception& e) {
        std::cerr << "tallyquill-store: nothing recovered: " << e.what() << "\n";
    }
    // Also after a successful recovery: the code tells a script that the folder checked is not
    // sound.
    return 1;
}

} // namespace tq::store
