// What reusing the connection to the cloud saves: 100 sequential web requests through the
// blocking client as the app sends them (one connection cache shared by both clients), beside
// 100 through the same client code keeping no idle connection, so that each request opens a
// new one (the floor: what every request cost before). Blocks alternate so a drift of the
// machine reaches both. The cloud stand-in counts the connections each side opened. Over http,
// and over https through a TLS front before the stand-in.
// The stand-ins run in a child process, as the service runs on another machine: they start and
// end a thread for every connection, and in the measured process that churn (thread stacks
// mapped and unmapped, wakeups) would slow the requests of the other side too, so that the
// reused connection paid for the floor's new ones.
// Run inside a network namespace.
#include "BenchStats.h"

#include "CloudStandin.h"
#include "TlsFront.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/HttpTransport.h"
#include "network/PacketBuilder.h"
#include "util/Log.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequests = 100;
constexpr int kBlock = 10;
const std::string kPath = "userauth/get_info";

// The stand-ins in a child process, reached over two pipes: it tells where they listen, then
// answers each question for the connections opened so far, until the pipe to it closes.
class StandinProcess {
public:
    bool start()
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return false;
        std::fflush(nullptr);
        m_child = ::fork();
        if (m_child < 0)
            return false;
        if (m_child == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::_exit(serve(toChild[0], fromChild[1]));
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_toChild = ::fdopen(toChild[1], "w");
        m_fromChild = ::fdopen(fromChild[0], "r");
        std::string pemLength;
        if (!m_toChild || !m_fromChild || !readLine(m_address) || !readLine(m_frontBase) || !readLine(pemLength))
            return false;
        m_pem.resize(std::stoul(pemLength));
        return std::fread(m_pem.data(), 1, m_pem.size(), m_fromChild) == m_pem.size();
    }
    ~StandinProcess()
    {
        if (m_toChild)
            std::fclose(m_toChild);  // the child stops its stand-ins and ends
        if (m_fromChild)
            std::fclose(m_fromChild);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }

    std::uint64_t connectionsOpened()
    {
        std::fputs("?\n", m_toChild);
        std::fflush(m_toChild);
        std::string opened;
        return readLine(opened) ? std::stoull(opened) : 0;
    }
    // The operation's address over http, and the TLS front's base address.
    const std::string& address() const { return m_address; }
    const std::string& frontBase() const { return m_frontBase; }
    const std::string& certificatePem() const { return m_pem; }

private:
    static int serve(int in, int out)
    {
        cloudstandin::CloudStandin cloud;
        if (!cloud.start())
            return 1;
        cloudstandin::TlsFront front(cloud.port());
        if (!front.start())
            return 1;
        cloud.script(kPath, cloudstandin::StandinReply::ok({{"user", "homeuser"}, {"nickname", "Home"}}));
        FILE* questions = ::fdopen(in, "r");
        FILE* answers = ::fdopen(out, "w");
        std::fprintf(answers, "%s\n%s\n%zu\n", cloud.address(kPath).c_str(), front.baseAddress().c_str(),
                     front.certificatePem().size());
        std::fwrite(front.certificatePem().data(), 1, front.certificatePem().size(), answers);
        std::fflush(answers);
        char line[8];
        while (std::fgets(line, sizeof line, questions)) {
            std::fprintf(answers, "%llu\n", static_cast<unsigned long long>(cloud.connectionsOpened()));
            std::fflush(answers);
        }
        front.stop();
        cloud.stop();
        return 0;
    }
    bool readLine(std::string& line)
    {
        char buffer[256];
        if (!std::fgets(buffer, sizeof buffer, m_fromChild))
            return false;
        line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return true;
    }

    pid_t m_child = -1;
    FILE* m_toChild = nullptr;
    FILE* m_fromChild = nullptr;
    std::string m_address;
    std::string m_frontBase;
    std::string m_pem;
};

struct Side {
    std::vector<double> micros;
    std::uint64_t connections = 0;
};

// kRequests requests each way to the address, in alternating blocks; false when one failed.
bool compare(StandinProcess& cloud, HttpTransport& fresh, const std::string& address,
             const std::string& body, Side& reused, Side& opened)
{
    int failures = 0;
    for (int done = 0; done < kRequests; done += kBlock) {
        std::uint64_t before = cloud.connectionsOpened();
        for (int i = 0; i < kBlock; ++i) {
            const auto start = Clock::now();
            failures += !HttpClass::RequestWithAddrAndGetResponse(address, body);
            reused.micros.push_back(benchstats::micros(Clock::now() - start));
        }
        reused.connections += cloud.connectionsOpened() - before;
        before = cloud.connectionsOpened();
        for (int i = 0; i < kBlock; ++i) {
            const auto start = Clock::now();
            failures += fresh.perform(address, body, {"Content-Type: text/xml; charset=utf-8"}).curlCode != CURLE_OK;
            opened.micros.push_back(benchstats::micros(Clock::now() - start));
        }
        opened.connections += cloud.connectionsOpened() - before;
    }
    if (failures > 0)
        std::fprintf(stderr, "%d requests to %s failed\n", failures, address.c_str());
    return failures == 0;
}

void print(const char* scheme, const Side& reused, const Side& opened)
{
    const auto withReuse = benchstats::stats(reused.micros);
    const auto withoutReuse = benchstats::stats(opened.micros);
    std::printf("  %-6s %-26s median %8.1f us  p99 %8.1f us  %3llu connections opened   (floor)\n", scheme,
                "a new connection each", withoutReuse.median, withoutReuse.p99,
                static_cast<unsigned long long>(opened.connections));
    std::printf("  %-6s %-26s median %8.1f us  p99 %8.1f us  %3llu connections opened   ratio %.2f\n", scheme,
                "the app's clients (reuse)", withReuse.median, withReuse.p99,
                static_cast<unsigned long long>(reused.connections), withReuse.median / withoutReuse.median);
}

}  // namespace

int main()
{
    Log::setLevel(Log::Level::Warn);
    // Before this process starts any thread of its own.
    StandinProcess cloud;
    if (!cloud.start()) {
        std::fprintf(stderr, "the cloud stand-in or its https front did not start\n");
        return 1;
    }
    const std::string body =
        PacketBuilder::getSOAPRequestPack("get_info", FieldMap{{"session", "0123456789abcdef"}}, cloud.address());
    HttpTransport fresh(HttpTransport::Limits{HttpTransport::defaultLimits().idleReuse, 0});

    Side reusedHttp, openedHttp, reusedHttps, openedHttps;
    bool ok = compare(cloud, fresh, cloud.address(), body, reusedHttp, openedHttp);
    // The front's certificate is made at its start; the clients take it as their one authority.
    HttpTransport::setCertificateAuthorityForTests(cloud.certificatePem());
    ok = compare(cloud, fresh, cloud.frontBase() + cloudstandin::CloudStandin::kServicePrefix + kPath, body,
                 reusedHttps, openedHttps) && ok;
    HttpTransport::setCertificateAuthorityForTests({});
    std::printf("%d sequential requests to the cloud stand-in on loopback each way (goal: one connection, "
                "ratio under 0.50)\n", kRequests);
    print("http", reusedHttp, openedHttp);
    print("https", reusedHttps, openedHttps);
    return ok ? 0 : 1;
}
