#include "http/store_server.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <pthread.h>

namespace {

void usage(std::ostream& out)
{
    out << "usage: tallyquill-store --data DIR [--port N] [--listen ADDR] [--project-id ID]\n";
}

int serve(int argc, char** argv)
{
    tq::store::StoreSettings settings;
    settings.port = 9000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tallyquill-store: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--data") {
            settings.dataDir = value();
        } else if (arg == "--port") {
            const std::string text = value();
            char* end = nullptr;
            const long port = std::strtol(text.c_str(), &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) {
                std::cerr << "tallyquill-store: bad port " << text << "\n";
                return 2;
            }
            settings.port = static_cast<int>(port);
        } else if (arg == "--listen") {
            settings.host = value();
        } else if (arg == "--project-id") {
            settings.projectId = value();
        } else if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        } else {
            std::cerr << "tallyquill-store: unknown option " << arg << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (settings.dataDir.empty()) {
        usage(std::cerr);
        return 2;
    }
    if (!tq::store::isLoopbackAddress(settings.host)) {
        std::cerr << "tallyquill-store: " << settings.host
                  << " is not a loopback address; other addresses need TLS\n";
        return 2;
    }
    settings.log = [](const std::string& line) { std::cerr << line << '\n'; };

    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        tq::store::StoreServer server(settings);
        std::cout << "tallyquill-store listening on " << server.address() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        std::cout << "tallyquill-store stopped" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "tallyquill-store: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return serve(argc, argv);
}
