// What reusing the connection to the cloud saves: 100 sequential web requests through the
// blocking client as the app sends them (one connection cache shared by both clients), beside
// 100 through the same client code keeping no idle connection, so that each request opens a
// new one (the floor: what every request cost before). Blocks alternate so a drift of the
// machine reaches both. The cloud stand-in counts the connections each side opened.
// Run inside a network namespace.
#include "BenchStats.h"

#include "CloudStandin.h"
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

}  // namespace

int main()
{
    Log::setLevel(Log::Level::Warn);
    cloudstandin::CloudStandin cloud;
    if (!cloud.start()) {
        std::fprintf(stderr, "the cloud stand-in did not start\n");
        return 1;
    }
    cloud.script(kPath, cloudstandin::StandinReply::ok({{"user", "homeuser"}, {"nickname", "Home"}}));
    const std::string address = cloud.address(kPath);
    const std::string body = PacketBuilder::getSOAPRequestPack("get_info", FieldMap{{"session", "0123456789abcdef"}}, address);
    HttpTransport fresh(HttpTransport::Limits{HttpTransport::defaultLimits().idleReuse, 0});

    std::vector<double> reused;
    std::vector<double> opened;
    std::uint64_t reusedConnections = 0;
    std::uint64_t newConnections = 0;
    int failures = 0;
    for (int done = 0; done < kRequests; done += kBlock) {
        std::uint64_t before = cloud.connectionsOpened();
        for (int i = 0; i < kBlock; ++i) {
            const auto start = Clock::now();
            failures += !HttpClass::RequestWithAddrAndGetResponse(address, body);
            reused.push_back(benchstats::micros(Clock::now() - start));
        }
        reusedConnections += cloud.connectionsOpened() - before;
        before = cloud.connectionsOpened();
        for (int i = 0; i < kBlock; ++i) {
            const auto start = Clock::now();
            failures += fresh.perform(address, body, {"Content-Type: text/xml; charset=utf-8"}).curlCode != CURLE_OK;
            opened.push_back(benchstats::micros(Clock::now() - start));
        }
        newConnections += cloud.connectionsOpened() - before;
    }
    cloud.stop();
    const auto withReuse = benchstats::stats(reused);
    const auto withoutReuse = benchstats::stats(opened);
    std::printf("%d sequential requests to the cloud stand-in (http on loopback) each way\n", kRequests);
    std::printf("  %-32s median %8.1f us  p99 %8.1f us  %3llu connections opened   (floor)\n",
                "a new connection each", withoutReuse.median, withoutReuse.p99,
                static_cast<unsigned long long>(newConnections));
    std::printf("  %-32s median %8.1f us  p99 %8.1f us  %3llu connections opened   ratio %.2f (goal: under 0.50)\n",
                "the app's clients (reuse)", withReuse.median, withReuse.p99,
                static_cast<unsigned long long>(reusedConnections), withReuse.median / withoutReuse.median);
    if (failures > 0)
        std::fprintf(stderr, "%d requests failed\n", failures);
    return failures > 0 ? 1 : 0;
}
