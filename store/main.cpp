/*
 * Turns the command line into one action on a data folder: serving it until a signal comes, or a
 * single task such as an import, a backup or a password reset. parse gathers options and plain
 * words into a CommandLine, main picks the function for the command, and that function checks its
 * own arguments and returns the exit status. Bad usage ends the process with status 2 from
 * wherever it is found, while work that fails in serve, resetPassword or import gives 1. The tasks
 * open the folder themselves and need no running server.
 */
#include "engine/database.h"
#include "engine/importer.h"
#include "engine/store_error.h"
#include "http/store_server.h"
#include "maintenance/maintenance_commands.h"
#include "rules/indexes.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Written by hand beside parse: an option or command added there has to be added here too.
constexpr const char* kUsage =
    "usage: tallyquill-store --data DIR [--port N] [--listen ADDR] [--tls-cert FILE --tls-key "
    "FILE]\n"
    "                        [--project-id ID] [--pbkdf2-iterations N] [--token-lifetime SECONDS]\n"
    "                        [--email-privacy] [--threads N]\n"
    "                        [--max-head-bytes N] [--head-timeout SECONDS]\n"
    "                        [--handshake-timeout SECONDS] [--idle-timeout SECONDS]\n"
    "                        [--max-connections N] [--max-connections-per-address N]\n"
    "                        [--max-body-bytes N] [--max-bodies-in-flight N] [--body-wait "
    "SECONDS]\n"
    "                        [--body-timeout SECONDS] [--max-answers-in-flight BYTES]\n"
    "                        [--send-timeout SECONDS]\n"
    "                        [--stream-keep-alive SECONDS] [--max-stream-backlog BYTES]\n"
    "                        [--max-streams-per-account N]\n"
    "       tallyquill-store outbox --data DIR\n"
    "       tallyquill-store reset-password --data DIR -- CODE   (new password on standard input)\n"
    "       tallyquill-store import --data DIR NODE FILE.json\n"
    "       tallyquill-store backup --data DIR FILE    (also while a store serves DIR)\n"
    "       tallyquill-store restore --data DIR FILE   (into a stopped store's DIR)\n"
    "       tallyquill-store check --data DIR [RECOVERY_DIR]\n";

// std::exit runs no destructors of local objects, so call this only before something is held that
// needs them, such as an open database.
[[noreturn]] void usageError(const std::string& message)
{
    std::cerr << "tallyquill-store: " << message << "\n" << kUsage;
    std::exit(2);
}

// The whole text must be one decimal number: for "12x" strtol stops at the "x" and the value is
// refused. Empty text is tested on its own because strtol would give 0 with `end` at the
// terminator. A number too large for long comes back as LONG_MAX, which the range check refuses as
// long as `high` is lower, as it is for the options here.
long number(const std::string& option, const std::string& text, long low, long high)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        usageError("bad value for " + option + ": " + text);
    return value;
}

// Whole seconds from 1 to 3600, so "30" becomes 30000 ms. Zero is refused: a time limit cannot be
// switched off this way.
std::chrono::milliseconds seconds(const std::string& option, const std::string& text)
{
    return std::chrono::seconds(number(option, text, 1, 3600));
}

// `arguments` holds the words that are neither options nor their values, in the order given; how
// many are right is for the command to decide.
struct CommandLine {
    std::string command; // empty: serve
    tq::store::StoreSettings settings;
    std::vector<std::string> arguments;
};

CommandLine parse(int argc, char** argv)
{
    CommandLine line;
    // Replaces the default of StoreSettings, where 0 would take a free port.
    line.settings.port = 9000;
    int i = 1;
    // Only the first word can name a command. In "--data DIR backup" the word "backup" is a plain
    // argument, the command stays empty, and serve refuses the argument. An empty first word is
    // refused as an unknown command.
    if (argc > 1 && argv[1][0] != '-') {
        line.command = argv[1];
        if (line.command != "outbox" && line.command != "reset-password" &&
            line.command != "import" && line.command != "backup" && line.command != "restore" &&
            line.command != "check")
            usageError("unknown command " + line.command);
        i = 2;
    }
    bool optionsEnded = false;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // Codes and node ids may start with "-": after "--" nothing is an option.
        if (optionsEnded) {
            line.arguments.push_back(arg);
            continue;
        }
        // Only the first "--" ends the options; a later one is kept as an argument.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Takes the next word whatever it looks like: "--data --port" names a folder "--port". It
        // moves `i` on, so it may be called only once for an option, and the loop then goes on
        // behind the value.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usageError(arg + " needs a value");
            return argv[++i];
        };
        auto& s = line.settings;
        if (arg == "--data") {
            s.dataDir = value();
        } else if (arg == "--port") {
            s.port = static_cast<int>(number(arg, value(), 0, 65535));
        } else if (arg == "--listen") {
            s.host = value();
        } else if (arg == "--tls-cert") {
            s.tlsCert = value();
        } else if (arg == "--tls-key") {
            s.tlsKey = value();
        } else if (arg == "--project-id") {
            s.auth.projectId = value();
        } else if (arg == "--pbkdf2-iterations") {
            s.auth.pbkdf2Iterations = static_cast<int>(number(arg, value(), 1, 100'000'000));
        } else if (arg == "--token-lifetime") {
            s.auth.tokenLifetimeSeconds = number(arg, value(), 1, 86400);
        } else if (arg == "--email-privacy") {
            s.auth.emailPrivacy = true;
        } else if (arg == "--threads") {
            s.threads = static_cast<std::size_t>(number(arg, value(), 1, 1024));
        } else if (arg == "--max-head-bytes") {
            s.limits.maxHeadBytes = static_cast<std::size_t>(number(arg, value(), 1024, 1 << 24));
        } else if (arg == "--head-timeout") {
            s.limits.headTimeout = seconds(arg, value());
        } else if (arg == "--handshake-timeout") {
            s.limits.handshakeTimeout = seconds(arg, value());
        } else if (arg == "--idle-timeout") {
            s.limits.idleTimeout = seconds(arg, value());
        } else if (arg == "--max-connections") {
            s.limits.maxConnections = static_cast<std::size_t>(number(arg, value(), 1, 1 << 20));
        } else if (arg == "--max-connections-per-address") {
            s.limits.maxConnectionsPerAddress =
                static_cast<std::size_t>(number(arg, value(), 1, 1 << 20));
        } else if (arg == "--max-body-bytes") {
            // The shift is done in long, since 1 << 32 does not fit an int. The upper bound is 4
            // GiB.
            s.limits.maxBodyBytes = static_cast<std::size_t>(number(arg, value(), 1024, 1L << 32));
        } else if (arg == "--max-bodies-in-flight") {
            s.limits.maxBodiesInFlight =
                static_cast<std::size_t>(number(arg, value(), 1024, 1L << 36));
        } else if (arg == "--body-wait") {
            s.limits.bodyWait = seconds(arg, value());
        } else if (arg == "--body-timeout") {
            s.limits.bodyTimeout = seconds(arg, value());
        } else if (arg == "--max-answers-in-flight") {
            s.limits.maxAnswersInFlight =
                static_cast<std::size_t>(number(arg, value(), 1024, 1L << 40));
        } else if (arg == "--send-timeout") {
            s.limits.sendTimeout = seconds(arg, value());
        } else if (arg == "--stream-keep-alive") {
            s.streams.keepAlive = seconds(arg, value());
        } else if (arg == "--max-stream-backlog") {
            s.streams.maxUnsentBytes =
                static_cast<std::size_t>(number(arg, value(), 1024, 1L << 32));
        } else if (arg == "--max-streams-per-account") {
            s.streams.maxPerAccount = static_cast<std::size_t>(number(arg, value(), 1, 1 << 20));
        } else if (arg == "--help" || arg == "-h") {
            // Acts as soon as it is reached: a bad option before it still ends in an error, and
            // what follows it is not looked at.
            std::cout << kUsage;
            std::exit(0);
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" ends here as well; a plain argument that starts with a dash has to follow
            // "--".
            usageError("unknown option " + arg);
        } else {
            line.arguments.push_back(arg);
        }
    }
    if (line.settings.dataDir.empty())
        usageError("--data DIR is required");
    // Checked after the loop, so the order of the two options does not matter. Defaults take part
    // too: raising only --max-body-bytes above the in-flight limit is refused, because a body of
    // the largest size would not fit into it.
    if (line.settings.limits.maxBodiesInFlight < line.settings.limits.maxBodyBytes)
        usageError("--max-bodies-in-flight must be at least --max-body-bytes");
    return line;
}

int serve(const CommandLine& line)
{
    if (!line.arguments.empty())
        usageError("unexpected argument " + line.arguments.front());
    tq::store::StoreSettings settings = line.settings;
    // Entries go to standard error, which leaves standard output to the two lines that tell of
    // start and stop.
    settings.log = [](const std::string& entry) {
        std::cerr << entry << '\n';
    };

    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the server is built: a new thread inherits the signal mask of the one
    // that creates it. A signal that arrives during the start stays pending until sigwait takes
    // it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        tq::store::StoreServer server(settings);
        // Printed once the server stands, so that with --port 0 it shows the port really taken.
        // std::endl flushes, so a program reading through a pipe sees the line at once.
        std::cout << "tallyquill-store listening on " << server.address() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Stopped by hand rather than by the destructor, so that the last line is printed only
        // after the front has stopped. A further SIGINT or SIGTERM meanwhile stays blocked and
        // does not cut this short.
        server.stop();
        std::cout << "tallyquill-store stopped" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "tallyquill-store: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int outbox(const CommandLine& line)
{
    const auto pending = tq::store::AuthService::pendingResets(line.settings.dataDir);
    if (pending.empty()) {
        std::cout << "no pending password reset\n";
        return 0;
    }
    for (const auto& reset : pending) {
        // Milliseconds to whole seconds, the rest dropped: 1700000000999 becomes 1700000000.
        const std::time_t expires = static_cast<std::time_t>(reset.expiresAtMs / 1000);
        char when[32];
        // Local time to the minute, such as "2025-01-31 09:05": 16 characters and the terminator,
        // well within the buffer.
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&expires));
        // Shown as a command to run. The "--" is needed because parse would take a code starting
        // with "-" for an option.
        std::cout << reset.email << " (until " << when
                  << "): tallyquill-store reset-password --data " << line.settings.dataDir.string()
                  << " -- " << reset.code << "\n  " << reset.link << "\n";
    }
    return 0;
}

// Reads one line, hidden when standard input is a terminal. From a pipe or file it is read without
// a prompt, and so it is when the terminal's state cannot be fetched, since there would be nothing
// to restore afterwards. End of input gives an empty string, which is passed on as it is.
std::string readSecretLine()
{
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::cerr << "New password: " << std::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also throws away what was typed before the prompt, so that it does not become
        // part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter that ended the line was not echoed, so the cursor still stands behind the
        // prompt.
        std::cerr << "\n";
    }
    return password;
}

int resetPassword(const CommandLine& line)
{
    if (line.arguments.size() != 1)
        usageError("reset-password needs one CODE");
    // An empty string means success, otherwise it is the reason to show. The password is read
    // before the call, so a wrong code is told only after it was typed.
    const std::string error = tq::store::AuthService::resetPassword(
        line.settings.dataDir, line.arguments[0], readSecretLine());
    if (!error.empty()) {
        std::cerr << "tallyquill-store: " << error << "\n";
        return 1;
    }
    std::cout << "password changed\n";
    return 0;
}

int import(const CommandLine& line)
{
    if (line.arguments.size() != 2)
        usageError("import needs NODE and FILE.json");
    const tq::store::Path node = tq::store::splitPath(line.arguments[0]);
    for (const auto& key : node) {
        if (!tq::store::isValidKey(key))
            usageError("bad node " + line.arguments[0]);
    }
    // A path without keys passes the loop above untested. Refusing it keeps an import from going
    // to the root of the tree.
    if (node.empty())
        usageError("bad node " + line.arguments[0]);
    // Opened before the database, so an unreadable file counts as bad usage and leaves the data
    // folder untouched.
    std::ifstream in(line.arguments[1], std::ios::binary);
    if (!in)
        usageError("cannot read " + line.arguments[1]);
    try {
        // Alone on the folder, as a store: a running store would not see what it writes.
        tq::store::Database db({line.settings.dataDir, tq::store::declaredIndexes()});
        const std::size_t count = tq::store::importTree(db, node, in);
        std::cout << "imported " << count << " values into /" << line.arguments[0] << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tallyquill-store: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// The exit status is the one the maintenance function returns. check has an optional folder and is
// dealt with first; what remains is backup or restore, both with exactly one FILE, so a single
// comparison tells them apart.
int maintenance(const CommandLine& line)
{
    const auto& args = line.arguments;
    const auto& dir = line.settings.dataDir;
    if (line.command == "check") {
        if (args.size() > 1)
            usageError("check takes at most one RECOVERY_DIR");
        return tq::store::checkCommand(dir, args.empty() ? std::nullopt
                                                         : std::optional<std::string>(args[0]));
    }
    if (args.size() != 1)
        usageError(line.command + " needs one FILE");
    return line.command == "backup" ? tq::store::backupCommand(dir, args[0])
                                    : tq::store::restoreCommand(dir, args[0]);
}

} // namespace

// parse has already refused unknown names, so what falls through to serve is the empty command. A
// command added to parse but not here would start a server.
int main(int argc, char** argv)
{
    const CommandLine line = parse(argc, argv);
    if (line.command == "outbox")
        return outbox(line);
    if (line.command == "reset-password")
        return resetPassword(line);
    if (line.command == "import")
        return import(line);
    if (line.command == "backup" || line.command == "restore" || line.command == "check")
        return maintenance(line);
    return serve(line);
}
