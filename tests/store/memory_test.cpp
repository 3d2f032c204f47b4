// What a store process holds once large trees have been written, refused and read: it comes
// back near its resting size, whatever the load was.

#include "store_fixture.h"
#include "store_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

using namespace tq::store;
using namespace tq::store::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The resident memory of a process, in MB.
long residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

// A tree as large as a body may be: a few records of long texts, so that the store makes and
// drops blocks of every size, yet reads it quickly.
std::string largeTree(int round)
{
    std::string text = "{";
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text += ',';
        text += "\"r" + std::to_string(i) + "\":{\"round\":" + std::to_string(round) +
                ",\"note\":\"" + std::string(1'500'000 + 1000 * i, 'x') + "\"}";
    }
    return text + "}";
}

void inParallel(int count, const std::function<void(int)>& work)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(work, i);
    for (auto& thread : threads)
        thread.join();
}

// Within 50 MB after the largest bodies a client may send; these are about a quarter of that size,
// and the slack shrinks with them.
constexpr long kSlackMegabytes = 20;

// Waits a moment for the store to come back within the slack of its resting size.
void expectBackNear(pid_t pid, long resting, long peak)
{
    long now = residentMegabytes(pid);
    for (const auto until = Clock::now() + 5s;
         now > resting + kSlackMegabytes && Clock::now() < until; now = residentMegabytes(pid))
        std::this_thread::sleep_for(100ms);
    EXPECT_LE(now, resting + kSlackMegabytes)
        << "resting at " << resting << " MB, " << peak << " MB at the peak";
}

TEST(Memory, AStoreGivesBackWhatLargeTreesUsed)
{
    TempDir dir;
    StoreProcess process(dir.path() / "data", dir.path() / "store.log");
    const int port = process.awaitPort(10s);
    ASSERT_NE(port, 0);
    const pid_t pid = process.pid();
    const Account owner = signUpOn(port, "owner@example.com");
    const Account stranger = signUpOn(port, "stranger@example.com");
    const auto at = [&](int client, const Account& as) {
        return withAuth("/" + owner.uid + "/big" + std::to_string(client) + ".json", as.idToken);
    };
    ASSERT_EQ(sendRequest(port, "PUT", at(0, owner), "1").status, 200);
    const long resting = residentMegabytes(pid);
    ASSERT_GT(resting, 0);
    long peak = resting;

    {
        SCOPED_TRACE("trees refused once read: another shop's account writes them");
        for (int round = 0; round < 2; ++round) {
            const std::string tree = largeTree(round);
            inParallel(6, [&](int client) {
                EXPECT_EQ(sendRequest(port, "PUT", at(client, stranger), tree).status, 401);
            });
            peak = std::max(peak, residentMegabytes(pid));
        }
        expectBackNear(pid, resting, peak);
    }
    {
        SCOPED_TRACE("trees written over, read by several readers, then deleted");
        for (int round = 0; round < 2; ++round) {
            const std::string tree = largeTree(round);
            inParallel(2, [&](int client) {
                EXPECT_EQ(sendRequest(port, "PUT", at(client, owner), tree).status, 200);
            });
            inParallel(4, [&](int reader) {
                EXPECT_EQ(sendRequest(port, "GET", at(reader % 2, owner)).body.size(), tree.size());
            });
            peak = std::max(peak, residentMegabytes(pid));
        }
        expectBackNear(pid, resting, peak);
        inParallel(2, [&](int client) {
            EXPECT_EQ(sendRequest(port, "DELETE", at(client, owner)).status, 200);
        });
        expectBackNear(pid, resting, peak);
    }
}

} // namespace
