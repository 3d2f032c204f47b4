/*
 * Runs the store binary as a child process for a test, with its stdin on the null device, its
 * stdout on a pipe and its stderr appended to a log file. The constructor forks and execs;
 * awaitPort then reads the announced port from the pipe, keeping what it has read in m_pending
 * between calls. The child's pid is the shared state: waitForExit reaps the child and sets it to
 * -1, after which signal and the destructor leave it alone. The destructor kills and reaps a child
 * that still runs.
 */
#include "store_process.h"

#include "store_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tq::store::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

StoreProcess::StoreProcess(const fs::path& dataDir, const fs::path& logFile,
                           const std::vector<std::string>& extra)
{
    // Port 0 is a request for a free port, so the real one has to be learned through awaitPort.
    std::vector<std::string> args{TQ_STORE_BINARY,       "--data", dataDir.string(), "--port",  "0",
                                  "--pbkdf2-iterations", "1000",   "--project-id",   kProjectId};
    args.insert(args.end(), extra.begin(), extra.end());
    // The pointers refer to the strings in args, which must not change from here on. The array is
    // built before the fork because the child may not allocate.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // Close-on-exec everywhere: only the dup2 copies below reach the store.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    // A failed open counts as a failed fork, so one path below closes the descriptors and throws.
    const pid_t pid = input >= 0 && log >= 0 ? ::fork() : -1;
    if (pid == 0) {
        // Only async-signal-safe calls until exec: another thread may have held a lock.
        // A test that crashes must not leave a store running on its folder.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no signal would ever come.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(input, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close_range(3, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent must drop its write end, or the pipe would never report end of file when the
    // store exits.
    for (const int fd : {input, log, out[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    if (pid < 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    m_pid = pid;
    m_stdout = out[0];
}

StoreProcess::~StoreProcess()
{
    if (m_pid > 0)
        waitForExit(0ms);
    ::close(m_stdout);
}

int StoreProcess::awaitPort(std::chrono::milliseconds timeout)
{
    constexpr std::string_view kBanner = "tallyquill-store listening on http";
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::size_t newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            const std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            const std::size_t colon = line.rfind(':');
            return line.starts_with(kBanner) && colon != std::string::npos
                       ? std::atoi(line.c_str() + colon + 1)
                       : 0;
        }
        // Recomputed on each pass, so interrupted calls and partial lines do not extend the
        // deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms)
            return 0;
        pollfd ready{m_stdout, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return 0;
        char buffer[256];
        const ssize_t size = ::read(m_stdout, buffer, sizeof buffer);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return 0;
        m_pending.append(buffer, static_cast<std::size_t>(size));
    }
}

void StoreProcess::signal(int sig) const
{
    if (m_pid > 0)
        ::kill(m_pid, sig);
}

int StoreProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid || (done < 0 && errno != EINTR))
            break;
        // With a timeout of 0 the first look at a running child already leads here.
        if (Clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    // Once reaped, the pid may be given to another process, so it must not be signalled again.
    m_pid = -1;
    return status;
}

} // namespace tq::store::test
