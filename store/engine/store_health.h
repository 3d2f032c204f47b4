#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tq::store {

// What a failure of SQLite says about the data folder.
enum class StoreFault {
    // Not a fault of the folder (a bug, a refusal): answered 500 as it stands.
    None,
    // No room left on its disk: that write is refused, the next ones are tried again.
    Full,
    // A database file is damaged.
    Damaged,
    // The folder became read-only or went away (its disk removed, its rights changed).
    Unwritable,
};

StoreFault faultOf(const std::exception& error);
StoreFault faultOf(std::exception_ptr error);

// Whether the store may still write into its data folder. A damaged file or a folder that can
// no longer be written puts the store in read-only mode until it restarts: writes are refused,
// reads go on where they can. A full disk refuses only the writes that find no room. Each fault
// is logged once, then at most once a minute while it goes on, with what it refused meanwhile.
class StoreHealth {
public:
    using Log = std::function<void(const std::string&)>;
    StoreHealth(std::filesystem::path dataDir, Log log);
    StoreHealth(const StoreHealth&) = delete;
    StoreHealth& operator=(const StoreHealth&) = delete;

    // Takes in a failure met while serving `what` ("PATCH /a/b.json"): logs it, enters
    // read-only mode for a damage or an unwritable folder, and says which fault it was.
    StoreFault noteFailure(const std::exception& error, const std::string& what);
    // A write went through: after a full disk, the log says that writes resume.
    void noteWritten();

    // Set once the store is read-only: Damaged or Unwritable.
    std::optional<StoreFault> readOnly() const;
    // Enters read-only mode, logging `why` once.
    void enterReadOnly(StoreFault fault, const std::string& why);

    // The status and text of the answer to a request that met `fault`, or that read-only mode
    // refuses (`refusedWrite`).
    static int statusOf(StoreFault fault, bool refusedWrite);
    static std::string textOf(StoreFault fault, bool refusedWrite);

    const std::filesystem::path& dataDir() const { return m_dataDir; }

private:
    using Clock = std::chrono::steady_clock;
    // Logs `line` when the previous line of its kind is a minute old, adding how many
    // failures went unlogged since; false when it held the line back.
    bool logLimited(Clock::time_point& last, std::uint64_t& unlogged, const std::string& line);

    const std::filesystem::path m_dataDir;
    const Log m_log;
    std::atomic<int> m_readOnly{static_cast<int>(StoreFault::None)};
    std::atomic<bool> m_wasFull{false};
    std::mutex m_mutex;
    Clock::time_point m_lastFull{};
    std::uint64_t m_unloggedFull = 0;
    std::uint64_t m_refusedFull = 0;
    // A line told of the full disk since writes last resumed.
    bool m_fullLogged = false;
    Clock::time_point m_lastOther{};
    std::uint64_t m_unloggedOther = 0;
};

namespace errors {
inline constexpr const char* kInsufficientStorage = "Insufficient storage";
inline constexpr const char* kReadOnlyDamaged =
    "The store is read-only: its database is damaged. Writes are refused until it is checked.";
inline constexpr const char* kReadOnlyUnwritable =
    "The store is read-only: its data folder can no longer be written. Writes are refused until "
    "the store is restarted on a writable folder.";
} // namespace errors

} // namespace tq::store
