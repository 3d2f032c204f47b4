// tallyquill-bench-store: how close the local store comes to the machine's limits. Prints the
// machine's fsync latency and core count, then three figures:
//   writes  acknowledged POSTs per second from keep-alive clients, against raw SQLite inserts
//           of the same records with the same durability (WAL, synchronous=FULL), one
//           transaction per record, in the same folder;
//   reads   nlohmann-json serialising a "Sales Transition" held in memory, against the GET of
//           the same records from the store (request to last byte);
//   memory  the peak resident memory of a freshly started store during that GET, minus its
//           baseline, against the answer's size;
//   streams the same writes while 50 streams of that "Sales Transition" are open, against
//           the writes without them, and how long after its write's answer each event reaches
//           each stream;
//   crowd   the time a till's small GET takes while 1,000 idle and 64 slow connections are
//           open.
// The store runs as its own process (the tallyquill-store program) so that its memory is its
// own; the records come from tallyquill-make-shop.
//   tallyquill-bench-store [--dir FOLDER] [--sales N] [--clients N] [--records N]

#include "engine/push_id.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Counts are per client where clients are involved: with the defaults, 8 clients post 200 records
// each to warm up (1,600) and then 2,000 each in the timed part (16,000). `warmUp` and `runs` have
// no command-line option.
struct Options {
    fs::path dir;
    std::size_t sales = 50000;
    std::size_t clients = 8;
    std::size_t records = 2000;
    std::size_t warmUp = 200;
    int runs = 5;
};

// Marked as never returning, so callers with a return value, such as `StoreProcess::memory`, can
// end with it. `std::exit` does not unwind the stack: destructors of local objects, `StoreProcess`
// among them, do not run.
[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "tallyquill-bench-store: %s\n", message.c_str());
    std::exit(1);
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Takes a copy, so the caller's order is kept. The values must not be empty. An even count
// averages the two middle values: of 200, those at indexes 99 and 100; of 5, the one at index 2 is
// returned as it is.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double megabytes(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// The latency of making 4 KB appended to a file durable, as a WAL commit does.
std::pair<double, double> fsyncLatency(const fs::path& dir)
{
    // The probe sits in the benchmark's own folder, so that it measures the same disk as the
    // databases written there later.
    const fs::path file = dir / "fsync-probe";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        die("cannot create " + file.string());
    const std::string block(4096, 'x');
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            die("cannot write " + file.string());
        // The clock starts after the write, so only the flush is timed and not the copy into the
        // page cache.
        const auto start = Clock::now();
        ::fsync(fd);
        times.push_back(seconds(Clock::now() - start) * 1000);
    }
    ::close(fd);
    fs::remove(file);
    std::sort(times.begin(), times.end());
    // Returns median and 90th percentile in milliseconds; of the 200 sorted samples the latter is
    // the one at index 180.
    return {median(times), times[times.size() * 9 / 10]};
}

// Runs a program to its end, its standard output into `out` when given.
void run(const std::vector<std::string>& args, const fs::path& out = {})
{
    // The child ends with `_exit` and not `exit`, so that it neither runs the parent's exit
    // handlers nor flushes a second copy of its buffered output. Status 127 marks a redirection or
    // an `execv` that failed, and the parent then dies as for any other non-zero status.
    const pid_t pid = ::fork();
    if (pid < 0)
        die("fork failed");
    if (pid == 0) {
        if (!out.empty()) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
                ::_exit(127);
        }
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // `execv` finds the end of the arguments by this null pointer. The pointers before it stay
        // valid because `args` outlives the call.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status, so it is checked for first and counts as a
    // failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(args[0] + " failed");
}

// A tallyquill-store process serving a folder on a free loopback port.
class StoreProcess {
public:
    // Returns only once the child has printed its first line, from which the port is taken, so a
    // constructed object can be connected to at once. `extra` is appended to the fixed arguments.
    explicit StoreProcess(const fs::path& dataDir, const std::vector<std::string>& extra = {})
    {
        // The pipe carries the child's standard output back: port 0 lets the system choose a free
        // port, and the store's first line is the only way to learn which one.
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            die("pipe failed");
        m_pid = ::fork();
        if (m_pid < 0)
            die("fork failed");
        if (m_pid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            // The request log would cost the store more than some requests do.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            std::vector<std::string> args{TQ_STORE_BINARY, "--data", dataDir.string(),
                                          "--port",        "0",      "--pbkdf2-iterations",
                                          "1000"};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(TQ_STORE_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // The parent has just closed its own copy of the write end. A child that dies before
        // printing a full line therefore ends the read with 0 bytes; with that copy open, the loop
        // would wait forever.
        std::string line;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(pipeFds[0]);
        const std::size_t colon = line.rfind(':');
        if (line.find("listening on") == std::string::npos || colon == std::string::npos)
            die("the store did not start: " + line);
        m_port = std::stoi(line.substr(colon + 1));
    }
    // Asks the store to end and waits until it has, so that a later step can open the same folder,
    // or delete it, with no store still running on it.
    ~StoreProcess()
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    // Not copyable: a second object with the same process id would signal and wait for a process
    // already gone.
    StoreProcess(const StoreProcess&) = delete;
    StoreProcess& operator=(const StoreProcess&) = delete;

    int port() const { return m_port; }

    // A field of /proc/<pid>/status in bytes ("VmRSS", "VmHWM").
    double memory(const std::string& field) const
    {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(in, line)) {
            // `rfind` with position 0 matches only at the start of the line. `stod` skips the
            // blanks and stops at the unit, so "VmHWM:  2048 kB" gives 2048 * 1024 = 2,097,152
            // bytes.
            if (line.rfind(field + ":", 0) == 0)
                return std::stod(line.substr(field.size() + 1)) * 1024;
        }
        die("no " + field + " for the store");
    }

    // The processor time it has used, user and system.
    double cpuSeconds() const
    {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields after the command's name, which ends at the last ')'.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        // The numbering follows /proc: the first field read here is number 3, and 14 and 15 are
        // user and system time in clock ticks. With 100 ticks per second, 150 and 50 ticks give
        // 2.0 s.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14)
                ticks += std::stod(field);
        }
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// Covers all threads of this process, so the writers of `postAll` and the stream readers are both
// in it. The store is a separate process and is not.
double ownCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Owner {
    std::string uid;
    std::string idToken;
};

// Creates the account whose uid is the root of the paths used and whose token goes into each
// target as `auth`. The address is fixed, so it is called once per data folder.
Owner signUp(int port)
{
    httplib::Client client("127.0.0.1", port);
    const Json body = {
        {"email", "bench@shop.ci"}, {"password", "secret123"}, {"returnSecureToken", true}};
    const auto res = client.Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=bench",
                                 body.dump(), "application/json");
    if (!res || res->status != 200)
        die("sign-up refused");
    const Json answer = Json::parse(res->body);
    return {answer.at("localId").get<std::string>(), answer.at("idToken").get<std::string>()};
}

// Each client posts its share of the records on one kept-open connection; the rate of
// acknowledged (200) writes. With `answered`, when each answer came, by the push id it gave.
double postAll(int port, const std::string& target, const std::vector<std::string>& records,
               std::size_t clients, std::size_t perClient, std::size_t offset,
               std::map<std::string, Clock::time_point>* answered = nullptr)
{
    // Guards `answered`, which all client threads fill; `failed` is atomic and needs no lock.
    std::mutex answeredMutex;
    std::atomic<std::size_t> failed = 0;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (std::size_t c = 0; c < clients; ++c) {
        // `c` is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference, which holds since every thread is joined before the function
        // returns.
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            // As any interactive client does: without it, a body sent after its headers waits
            // for the store's delayed acknowledgement.
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60);
            for (std::size_t i = 0; i < perClient; ++i) {
                // Each client has its own stretch of the records, and `offset` moves past those of
                // earlier calls. With 2,000 per client and offset 1,600, client 2 at i = 5 posts
                // record 1,600 + 4,000 + 5 = 5,605. The modulo starts again from the first record
                // when they run out, so `records` must not be empty.
                const std::string& body = records[(offset + c * perClient + i) % records.size()];
                const auto res = client.Post(target, body, "application/json");
                if (!res || res->status != 200) {
                    ++failed;
                } else if (answered) {
                    // Taken before the answer is parsed and the lock waited for, so that neither
                    // is counted into the moment of the answer.
                    const auto now = Clock::now();
                    const std::string name = Json::parse(res->body).at("name");
                    std::lock_guard lock(answeredMutex);
                    (*answered)[name] = now;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Measured from before the first thread starts to the end of the slowest one, connection
    // set-up included.
    const double elapsed = seconds(Clock::now() - start);
    // One missing write ends the benchmark: the rate below counts every record as acknowledged.
    if (failed > 0)
        die(std::to_string(failed.load()) + " writes were not acknowledged");
    return static_cast<double>(clients * perClient) / elapsed;
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        die(std::string("sqlite: ") + sqlite3_errmsg(db));
}

// The limit: the same records inserted by one thread, one transaction each.
double rawInserts(const fs::path& file, const std::vector<std::string>& records, std::size_t count,
                  std::size_t warmUp)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        die("cannot open " + file.string());
    // Both settings come before the first insert, so that each commit is flushed to the
    // write-ahead log as the comparison requires.
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "CREATE TABLE records(key TEXT PRIMARY KEY, body TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO records(key, body) VALUES(?1, ?2)", -1, &insert, nullptr);
    tq::store::PushIdGenerator ids;
    // No transaction is opened, so SQLite commits each insert on its own as the step completes.
    const auto insertOne = [&](std::size_t i) {
        // The key is the table's primary key, so each insert needs a new one, made from the
        // current time in milliseconds by the generator kept across calls.
        const std::string key = ids.next(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
        const std::string& body = records[i % records.size()];
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            die(std::string("sqlite: ") + sqlite3_errmsg(db));
        // The statement must be reset before it can be bound and run again for the next record.
        sqlite3_reset(insert);
    };
    for (std::size_t i = 0; i < warmUp; ++i)
        insertOne(i);
    // The timed part goes on from the record after the warm-up, as the store's does: with the
    // defaults, records 0 to 1,599 are not timed and 1,600 to 17,599 are, taken modulo the number
    // of records.
    const auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i)
        insertOne(warmUp + i);
    const double elapsed = seconds(Clock::now() - start);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return static_cast<double>(count) / elapsed;
}

// Request to last byte; the bytes received.
std::pair<double, std::size_t> timedGet(httplib::Client& client, const std::string& target)
{
    std::size_t bytes = 0;
    const auto start = Clock::now();
    // The receiver only counts the bytes and drops them, so that the time holds no cost of
    // gathering a large answer in memory. Returning true keeps the transfer going.
    const auto res = client.Get(target, [&bytes](const char*, std::size_t size) {
        bytes += size;
        return true;
    });
    const double elapsed = seconds(Clock::now() - start);
    if (!res || res->status != 200)
        die("the GET failed");
    return {elapsed, bytes};
}

// One open stream of a path, read on a thread of its own: when each event's put came, by the
// key it put. The first event, the whole value, is read but not kept.
class StreamReader {
public:
    StreamReader(int port, const std::string& target)
        : m_thread([this, port, target] { run(port, target); })
    {
    }
    // The flag is looked at only when bytes arrive, so the join lasts until the next chunk from
    // the store, or until the connection ends or times out.
    ~StreamReader()
    {
        m_stop = true;
        m_thread.join();
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // True once the first event has been read to its end, which means that the stream is open and
    // later puts will be recorded.
    bool ready() const { return m_ready; }
    // Returns a copy made under the lock, as the reading thread may still be adding to the list.
    std::vector<std::pair<std::string, Clock::time_point>> arrivals()
    {
        std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

private:
    void run(int port, const std::string& target)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(300);
        std::string buffer;
        bool first = true;
        client.Get(
            target, {{"Accept", "text/event-stream"}}, [&](const char* data, std::size_t size) {
                if (m_stop)
                    return false;
                // One time for the whole chunk: events that arrive together share the moment at
                // which they were received.
                const auto now = Clock::now();
                buffer.append(data, size);
                std::size_t from = 0;
                // A blank line ends an event, and a chunk may hold several events or part of one.
                // `from` moves past each complete event; what lies after the last one stays in the
                // buffer for the next chunk.
                for (std::size_t end; (end = buffer.find("\n\n", from)) != std::string::npos;
                     from = end + 2) {
                    if (first) {
                        first = false;
                        m_ready = true;
                        continue;
                    }
                    const std::string_view event(buffer.data() + from, end - from);
                    static constexpr std::string_view kPut = "event: put\ndata: {\"path\":\"/";
                    // Other events, such as keep-alives, do not start this way and are skipped.
                    if (!event.starts_with(kPut))
                        continue;
                    // The key runs up to the next quote: `{"path":"/-Nabc","data":...` gives
                    // "-Nabc", the name the POST's answer carries. A put of the root path gives an
                    // empty key.
                    const std::size_t stop = event.find('"', kPut.size());
                    std::lock_guard lock(m_mutex);
                    m_arrivals.emplace_back(
                        std::string(event.substr(kPut.size(), stop - kPut.size())), now);
                }
                // Done after the loop, because `event` points into the buffer.
                buffer.erase(0, from);
                // While the first event is still arriving, only the last byte is kept, since it
                // may be the first half of the blank line. Without this, the whole sales list
                // would pile up in each of the 50 readers and be searched from its start at every
                // chunk.
                if (first && buffer.size() > 1)
                    buffer.erase(0, buffer.size() - 1);
                return true;
            });
    }

    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_ready = false;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, Clock::time_point>> m_arrivals;
    // Declared last so that it is started last: the thread uses the flags, the mutex and the list
    // above, and members are initialised in the order of their declaration.
    std::thread m_thread;
};

// Takes the value at the rounded-down index share * (n - 1) without interpolating: of 41 values,
// 0.5 gives index 20, and a share of 1.0 gives the maximum. An empty list gives 0.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(share * (values.size() - 1))];
}

// A TCP connection to the store from a chosen loopback address (the whole 127/8 block
// reaches it), so that the bound per address does not refuse the crowd.
boost::asio::ip::tcp::socket connectFrom(boost::asio::io_context& ioc, int port,
                                         const std::string& source)
{
    using boost::asio::ip::make_address;
    using boost::asio::ip::tcp;
    tcp::socket socket(ioc);
    socket.open(tcp::v4());
    // Port 0 lets the system choose the source port; only the address matters. Binding has to come
    // before connecting, or the system would choose the address as well.
    socket.bind(tcp::endpoint(make_address(source), 0));
    socket.connect(tcp::endpoint(make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    return socket;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves the loop's index past it, so that a value is not read
        // as an option.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                die(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--dir")
            o.dir = value();
        else if (arg == "--sales")
            o.sales = std::stoul(value());
        else if (arg == "--clients")
            o.clients = std::stoul(value());
        else if (arg == "--records")
            o.records = std::stoul(value());
        else
            die("usage: tallyquill-bench-store [--dir FOLDER] [--sales N] [--clients N] "
                "[--records N]");
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    Options o = parse(argc, argv);
    bool removeDir = false;
    if (o.dir.empty()) {
        // `mkdtemp` writes the name it chose over the X's in this string, which is why it is kept
        // in a variable that can be changed.
        std::string pattern = (fs::temp_directory_path() / "tq-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            die("mkdtemp failed");
        o.dir = pattern;
        // Only a folder made here is deleted at the end; one given with `--dir` stays, with the
        // shop and the databases in it.
        removeDir = true;
    }
    fs::create_directories(o.dir);

    const auto [fsyncMedian, fsyncP90] = fsyncLatency(o.dir);
    std::printf("machine: %u cores; fsync of a 4 KB append in %s: median %.2f ms, p90 %.2f ms\n",
                std::thread::hardware_concurrency(), o.dir.c_str(), fsyncMedian, fsyncP90);

    // The records: the sales of a generated shop.
    const fs::path shopFile = o.dir / "shop.json";
    run({TQ_MAKE_SHOP, "--products", "2000", "--customers", "1000", "--sales",
         std::to_string(o.sales), "--seed", "1"},
        shopFile);
    Json sales;
    {
        std::ifstream in(shopFile);
        Json shop = Json::parse(in);
        // Moved out, so that the large array is not copied and the rest of the shop is freed at
        // the end of this block. The array itself is kept to be serialised in the reads part.
        sales = std::move(shop.at("Sales Transition"));
    }
    std::vector<std::string> records;
    for (const auto& sale : sales)
        records.push_back(sale.dump());
    double recordBytes = 0;
    for (const auto& r : records)
        recordBytes += static_cast<double>(r.size());
    recordBytes /= static_cast<double>(records.size());

    // Writes.
    double storeRate = 0;
    {
        const fs::path data = o.dir / "writes";
        StoreProcess store(data);
        const Owner owner = signUp(store.port());
        const std::string target =
            "/" + owner.uid + "/Sales%20Transition.json?auth=" + owner.idToken;
        // Not timed: the warm-up lets the later figure leave out what the first writes cost a new
        // store.
        postAll(store.port(), target, records, o.clients, o.warmUp, 0);
        storeRate =
            postAll(store.port(), target, records, o.clients, o.records, o.clients * o.warmUp);
    }
    // Runs after the block above has stopped the store, so the two do not compete for the disk. It
    // takes as many records in all as the clients together, but from a single thread.
    const double rawRate = rawInserts(o.dir / "writes" / "raw.db", records, o.clients * o.records,
                                      o.clients * o.warmUp);
    std::printf("writes: %zu clients x %zu records of %.0f bytes: %.0f acknowledged POST/s; raw "
                "SQLite: %.0f inserts/s; ratio %.2f (goal >= 0.7)\n",
                o.clients, o.records, recordBytes, storeRate, rawRate, storeRate / rawRate);

    // Reads: the shop loaded, then a fresh store.
    const fs::path data = o.dir / "reads";
    // Declared outside the block because the streams and crowd parts use the same account, and its
    // token, with stores started later on this folder.
    Owner owner;
    {
        // This store lives only long enough to create the account. It has ended before the import
        // opens its folder, and the import has ended before the store to be measured starts.
        StoreProcess store(data);
        owner = signUp(store.port());
    }
    run({TQ_STORE_BINARY, "import", "--data", data.string(), owner.uid, shopFile.string()});

    std::vector<double> dumps;
    std::size_t dumpBytes = 0;
    // Runs once more than `o.runs` and drops the first: with 5 runs, 6 dumps are made and 5 are
    // kept. The GETs below are counted the same way.
    for (int i = 0; i <= o.runs; ++i) {
        const auto start = Clock::now();
        const std::string text = sales.dump();
        const double elapsed = seconds(Clock::now() - start);
        dumpBytes = text.size();
        if (i > 0)
            dumps.push_back(elapsed);
    }

    {
        StoreProcess store(data);
        httplib::Client client("127.0.0.1", store.port());
        client.set_keep_alive(true);
        client.set_read_timeout(300);
        // The baseline: the store after its first request, with its threads and a connection open.
        timedGet(client, "/" + owner.uid + "/Personal%20Information.json?auth=" + owner.idToken);
        // The high-water mark never falls during a process's life, so its growth from here to the
        // last GET is the extra memory that the large answers needed at their peak.
        const double baseline = store.memory("VmHWM");
        const std::string target =
            "/" + owner.uid + "/Sales%20Transition.json?auth=" + owner.idToken;
        std::vector<double> gets;
        std::size_t answerBytes = 0;
        for (int i = 0; i <= o.runs; ++i) {
            const auto [elapsed, bytes] = timedGet(client, target);
            answerBytes = bytes;
            if (i > 0)
                gets.push_back(elapsed);
        }
        // Covers all the GETs, the first one included, although its time is not counted.
        const double peak = store.memory("VmHWM");
        const double tGet = median(gets);
        const double tDump = median(dumps);
        std::printf("reads: GET of %zu sales (%.1f MB): median %.0f ms; nlohmann dump (%.1f MB): "
                    "median %.0f ms; T_dump / T_get %.2f (goal >= 0.5)\n",
                    sales.size(), megabytes(static_cast<double>(answerBytes)), tGet * 1000,
                    megabytes(static_cast<double>(dumpBytes)), tDump * 1000, tDump / tGet);
        std::printf(
            "memory: peak resident %.1f MB, baseline %.1f MB: %.1f MB more for an answer of "
            "%.1f MB, %.2f times its size (goal < 3)\n",
            megabytes(peak), megabytes(baseline), megabytes(peak - baseline),
            megabytes(static_cast<double>(answerBytes)),
            (peak - baseline) / static_cast<double>(answerBytes));
    }

    // Streams: the writes again, on the shop's sales, with and without 50 readers of them.
    {
        constexpr std::size_t kStreams = 50;
        StoreProcess store(data, {"--stream-keep-alive", "1"});
        const std::string target =
            "/" + owner.uid + "/Sales%20Transition.json?auth=" + owner.idToken;
        // A quarter of the records per client, as this load is run twice: 2,000 give 500 each, or
        // 4,000 writes per pass with 8 clients. At least one is kept for small values of
        // `--records`.
        const std::size_t perClient = std::max<std::size_t>(1, o.records / 4);
        postAll(store.port(), target, records, o.clients, o.warmUp, 0);
        // Read after the warm-up, so that the difference taken below covers only the writes timed
        // in between.
        double storeCpu = store.cpuSeconds();
        double ownCpu = ownCpuSeconds();
        const double alone =
            postAll(store.port(), target, records, o.clients, perClient, o.clients * o.warmUp);
        const double aloneStoreCpu = store.cpuSeconds() - storeCpu;
        const double aloneOwnCpu = ownCpuSeconds() - ownCpu;
        std::vector<std::unique_ptr<StreamReader>> readers;
        const auto opened = Clock::now();
        for (std::size_t i = 0; i < kStreams; ++i)
            readers.push_back(std::make_unique<StreamReader>(store.port(), target));
        // All streams must have received their first event before the writes begin; a reader still
        // loading the sales would slow the writes and find some of them in its first value instead
        // of as events. The limit of five minutes runs from the opening of the first stream, for
        // all of them together.
        for (const auto& reader : readers) {
            while (!reader->ready()) {
                if (Clock::now() - opened > std::chrono::minutes(5))
                    die("the streams did not open");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        const double openSeconds = seconds(Clock::now() - opened);
        std::map<std::string, Clock::time_point> answered;
        // Read again, so that the cost of opening the streams is in neither figure.
        storeCpu = store.cpuSeconds();
        ownCpu = ownCpuSeconds();
        // The offset skips the records of the warm-up and of the first pass: with the defaults, 8
        // * (200 + 500) = 5,600.
        const double streamed = postAll(store.port(), target, records, o.clients, perClient,
                                        o.clients * (o.warmUp + perClient), &answered);
        const double streamedStoreCpu = store.cpuSeconds() - storeCpu;
        const double streamedOwnCpu = ownCpuSeconds() - ownCpu;
        // Leaves time for the last events to reach the readers before their arrivals are counted.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::vector<double> delays;
        std::size_t delivered = 0;
        for (const auto& reader : readers) {
            for (const auto& [name, at] : reader->arrivals()) {
                // Only keys whose answer was recorded in this pass can be timed; others, such as
                // an empty key, are left out of both figures.
                const auto it = answered.find(name);
                if (it == answered.end())
                    continue;
                ++delivered;
                // An event can reach a reader before the writer has its own answer, which would
                // give a negative delay; it counts as 0.
                delays.push_back(std::max(0.0, seconds(at - it->second) * 1000));
            }
        }
        std::printf("streams: %zu streams of %zu sales opened (their first put) in %.1f s\n",
                    kStreams, sales.size(), openSeconds);
        std::printf("streams: %zu clients x %zu records: %.0f POST/s with the streams, %.0f "
                    "without; ratio %.2f (goal >= 0.7)\n",
                    o.clients, perClient, streamed, alone, streamed / alone);
        std::printf("streams: processor time for those writes: the store %.1f s with the streams, "
                    "%.1f s without; this benchmark (its readers and writers) %.1f s, %.1f s\n",
                    streamedStoreCpu, aloneStoreCpu, streamedOwnCpu, aloneOwnCpu);
        std::printf("streams: %zu of %zu events delivered; after their write's answer: median "
                    "%.1f ms, p90 %.1f ms, max %.1f ms (goal: median <= 50 ms)\n",
                    delivered, answered.size() * kStreams, percentile(delays, 0.5),
                    percentile(delays, 0.9), percentile(delays, 1.0));
        // The readers are stopped while the store still runs, so that each can leave at its next
        // chunk.
        readers.clear();
    }

    // A crowd: a till's small GET while 1,000 idle and 64 slow connections are open, from
    // addresses of their own (64 at most each). The store allows more than its default
    // 1,024 connections in all, so that the crowd leaves room for the till.
    {
        rlimit limit{};
        // Raises the soft limit on open files to the hard one, as this process is about to hold
        // 1,064 sockets. It has to come before the store is started, because a child inherits the
        // limits of its parent. If it fails, the opening of the crowd below reports it.
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        StoreProcess store(data, {"--max-connections", "2048"});
        const std::string target =
            "/" + owner.uid + "/Personal%20Information.json?auth=" + owner.idToken;
        const auto tillGets = [&](int count) {
            std::vector<double> times;
            for (int i = 0; i < count; ++i) {
                // A new client for each GET, so that the time includes being accepted by the store
                // and not only being answered on a connection already open.
                httplib::Client client("127.0.0.1", store.port());
                client.set_read_timeout(30);
                times.push_back(timedGet(client, target).first * 1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return times;
        };
        // Odd counts, 21 here and 41 below, put a sample exactly in the middle for `percentile` at
        // 0.5.
        const std::vector<double> before = tillGets(21);
        // Declared before the sockets because they refer to it and must be destroyed first. It is
        // never run: connecting and writing are blocking calls here.
        boost::asio::io_context ioc;
        std::vector<boost::asio::ip::tcp::socket> idle;
        std::vector<boost::asio::ip::tcp::socket> slow;
        try {
            for (int i = 0; i < 1000; ++i)
                idle.push_back(connectFrom(ioc, store.port(),
                                           "127.1." + std::to_string(i / 50) + "." +
                                               std::to_string(1 + i % 50)));
            for (int i = 0; i < 64; ++i) {
                slow.push_back(connectFrom(ioc, store.port(), "127.2.0." + std::to_string(1 + i)));
                // The blank line that ends the headers is left out, so the store keeps waiting for
                // the rest of the request.
                boost::asio::write(slow.back(),
                                   boost::asio::buffer(std::string_view(
                                       "GET /x.json HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
            }
        } catch (const std::exception& e) {
            die(std::string("cannot open the crowd's connections: ") + e.what());
        }
        std::atomic<bool> done = false;
        std::thread dribble([&] {
            for (int line = 0; !done; ++line) {
                // One more complete header line for each slow connection in every round keeps its
                // request moving without ever finishing it.
                const std::string header = "X-Slow-" + std::to_string(line) + ": 1\r\n";
                for (auto& socket : slow) {
                    // With an error code, a write to a connection the store has closed is passed
                    // over. The throwing form would end the whole program from this thread.
                    boost::system::error_code ec;
                    boost::asio::write(socket, boost::asio::buffer(header), ec);
                }
                // A pause of 40 * 50 ms = 2 s between rounds, cut into short sleeps so that the
                // thread notices `done` within about 50 ms.
                for (int i = 0; i < 40 && !done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const std::vector<double> during = tillGets(41);
        // The thread has to be stopped and joined before the sockets are cleared, since it goes
        // through `slow` without a lock.
        done = true;
        dribble.join();
        idle.clear();
        slow.clear();
        std::printf("crowd: a till's GET on a new connection: alone median %.1f ms; with 1,000 "
                    "idle and 64 slow connections open: median %.1f ms, max %.1f ms (goal: "
                    "median < 50 ms)\n",
                    percentile(before, 0.5), percentile(during, 0.5), percentile(during, 1.0));
    }

    if (removeDir) {
        // The error code keeps a failed deletion from throwing: the figures are already printed,
        // and a folder left behind does not make the run a failure.
        std::error_code ec;
        fs::remove_all(o.dir, ec);
    }
    return 0;
}
