#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tq::store::test {

// The store binary run on a data folder as a child process, killed and reaped at the latest
// when this object goes away.
class StoreProcess {
public:
    // `extra`: more options for the store's command line.
    StoreProcess(const std::filesystem::path& dataDir, const std::filesystem::path& logFile,
                 const std::vector<std::string>& extra = {});
    ~StoreProcess();
    StoreProcess(const StoreProcess&) = delete;
    StoreProcess& operator=(const StoreProcess&) = delete;

    // The port announced on stdout; 0 when the process ends or stays silent for `timeout`.
    int awaitPort(std::chrono::milliseconds timeout);
    void signal(int sig) const;
    // The wait status once the process has ended; past `timeout` it is killed first.
    int waitForExit(std::chrono::milliseconds timeout);
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_pending;
};

} // namespace tq::store::test
