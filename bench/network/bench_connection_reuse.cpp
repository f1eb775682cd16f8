// What reusing the connection to the cloud saves: 100 sequential web requests through the
// blocking client as the app sends them (one connection cache shared by both clients), beside
// 100 through the same client code keeping no idle connection, so that each request opens a
// new one (the floor: what every request cost before). Blocks alternate so a drift of the
// machine reaches both. The cloud stand-in counts the connections each side opened. Over http,
// and over https through a TLS front before the stand-in.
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

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequests = 100;
constexpr int kBlock = 10;
const std::string kPath = "userauth/get_info";

struct Side {
    std::vector<double> micros;
    std::uint64_t connections = 0;
};

// kRequests requests each way to the address, in alternating blocks; false when one failed.
bool compare(cloudstandin::CloudStandin& cloud, HttpTransport& fresh, const std::string& address,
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
    cloudstandin::CloudStandin cloud;
    if (!cloud.start()) {
        std::fprintf(stderr, "the cloud stand-in did not start\n");
        return 1;
    }
    cloudstandin::TlsFront front(cloud.port());
    if (!front.start()) {
        std::fprintf(stderr, "the https front did not start\n");
        return 1;
    }
    cloud.script(kPath, cloudstandin::StandinReply::ok({{"user", "homeuser"}, {"nickname", "Home"}}));
    const std::string body =
        PacketBuilder::getSOAPRequestPack("get_info", FieldMap{{"session", "0123456789abcdef"}}, cloud.address(kPath));
    HttpTransport fresh(HttpTransport::Limits{HttpTransport::defaultLimits().idleReuse, 0});

    Side reusedHttp, openedHttp, reusedHttps, openedHttps;
    bool ok = compare(cloud, fresh, cloud.address(kPath), body, reusedHttp, openedHttp);
    // The front's certificate is made at its start; the clients take it as their one authority.
    HttpTransport::setCertificateAuthorityForTests(front.certificatePem());
    ok = compare(cloud, fresh, front.baseAddress() + cloudstandin::CloudStandin::kServicePrefix + kPath, body,
                 reusedHttps, openedHttps) && ok;
    HttpTransport::setCertificateAuthorityForTests({});
    front.stop();
    cloud.stop();
    std::printf("%d sequential requests to the cloud stand-in on loopback each way (goal: one connection, "
                "ratio under 0.50)\n", kRequests);
    print("http", reusedHttp, openedHttp);
    print("https", reusedHttps, openedHttps);
    return ok ? 0 : 1;
}
