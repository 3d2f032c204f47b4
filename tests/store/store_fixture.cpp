#include "store_fixture.h"

#include <cstdlib>
#include <stdexcept>

namespace tq::store::test {

namespace {
// Only a server ignores SIGPIPE by itself; a client writing to a closed socket must not die.
const bool kIgnoreSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();
} // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tq-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string Reply::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

RunningStore::RunningStore()
    : RunningStore(StoreSettings{})
{
}

RunningStore::RunningStore(StoreSettings settings)
{
    (void)kIgnoreSigpipe;
    settings.dataDir = m_dir.path() / "data";
    settings.host = "127.0.0.1";
    settings.port = 0;
    m_server = std::make_unique<StoreServer>(std::move(settings));
}

Reply RunningStore::send(const std::string& method, const std::string& target,
                         const std::string& body, const httplib::Headers& headers)
{
    return sendRequest(port(), method, target, body, headers);
}

Reply sendRequest(int port, const std::string& method, const std::string& target,
                  const std::string& body, const httplib::Headers& headers)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    httplib::Request req;
    req.method = method;
    req.path = target;
    req.headers = headers;
    req.body = body;
    if (!body.empty() && !req.has_header("Content-Type"))
        req.headers.emplace("Content-Type", "application/json");
    auto result = client.send(req);
    Reply reply;
    if (result) {
        reply.status = result->status;
        reply.body = result->body;
        reply.headers = result->headers;
    }
    return reply;
}

} // namespace tq::store::test
