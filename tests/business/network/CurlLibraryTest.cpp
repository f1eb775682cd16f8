// libcurl opened by the web code when its first call needs it, and a machine without it: each
// case runs in a fresh test process (a re-run of this one), whose first web call is the case's.
#include "CloudStandin.h"
#include "NetworkTestSupport.h"
#include "TestEnvironment.h"
#include "network/CurlLibrary.h"
#include "network/HttpClass.h"
#include "network/HttpConnectClass.h"
#include "network/PageDownload.h"
#include "util/Log.h"
#include "util/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

using namespace cloudstandin;
using namespace std::chrono_literals;

namespace {

const std::string kLoginPath = "userauth/login";

bool libcurlMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/libcurl") != std::string::npos)
            return true;
    return false;
}

// Ends the process of the case: a line saying how it went, which the parent matches.
[[noreturn]] void endCase(const std::string& failure, const char* success)
{
    std::fprintf(stderr, "%s\n", failure.empty() ? success : failure.c_str());
    std::_Exit(failure.empty() ? 0 : 1);
}

std::string libcurlComesWithTheFirstWebCall()
{
    if (libcurlMapped())
        return "libcurl is mapped before any web call";
    CloudStandin standin;
    if (!standin.start())
        return "the stand-in does not start";
    standin.script(kLoginPath, StandinReply::ok());
    if (libcurlMapped())
        return "libcurl is mapped before any web call";
    // The blocking client is called from a worker thread, as the app does.
    const auto reply = std::async(std::launch::async, [&] {
                           return HttpClass::RequestWithAddrAndGetResponse(standin.address(kLoginPath),
                                                                           loginRequestBody("first"));
                       }).get();
    if (!reply || reply->empty())
        return "the first web call got no answer";
    const auto requests = standin.requests();
    if (requests.size() != 1 || requests[0].operation != kLoginPath || requests[0].field("user") != "first")
        return "the stand-in saw " + std::to_string(requests.size()) + " requests, not the one login";
    if (!libcurlMapped())
        return "libcurl is not mapped after the first web call";
    return {};
}

std::string webCallsFailAsTransportFailures()
{
    CurlLibrary::setFileNameForTests("libcurl-absent-for-tests.so.4");
    std::atomic<int> reasons{0};
    Log::setCapture([&](Log::Level, const std::string& line) {
        if (line.find("cannot load libcurl-absent-for-tests.so.4") != std::string::npos)
            ++reasons;
    });
    CloudStandin standin;
    if (!standin.start())
        return "the stand-in does not start";
    standin.script(kLoginPath, StandinReply::ok());
    const std::string address = standin.address(kLoginPath);

    // The blocking client, from a worker thread.
    const auto [blockingReply, blockingError] = std::async(std::launch::async, [&] {
                                                    HttpClass client;
                                                    client.setServer(address);
                                                    std::string reply = client.sendLoadBalenceRequest(loginRequestBody("a"));
                                                    return std::make_pair(reply, client.getErrStr());
                                                }).get();
    if (!blockingReply.empty() || blockingError != HttpClass::kTransportFailure)
        return "the blocking client gave \"" + blockingReply + "\", error \"" + blockingError + "\"";

    // The asynchronous client: the delegate hears of a connection failure on the main thread.
    auto recorder = std::make_shared<RecordingDelegate>();
    HttpConnectClass::requestDataWithAsynchronous(address, loginRequestBody("b"), recorder);
    if (!TestEnvironment::mainQueue().pumpUntil([&] { return !recorder->log()->reports.empty(); }, 30s))
        return "the asynchronous client never reported";
    const auto report = recorder->log()->reports.at(0);
    if (report.finished || report.code != RequestData::kConnectionFailure || !report.onMainThread)
        return "the asynchronous client reported code " + std::to_string(report.code);

    // The page download.
    const PageDownload::Result page = std::async(std::launch::async, [&] { return PageDownload::get(address); }).get();
    if (page.status != PageDownload::Status::TransportFailure)
        return "the page download gave status " + std::to_string(static_cast<int>(page.status));

    Log::flush();
    Log::setCapture(nullptr);
    if (standin.requestCount() != 0)
        return "the stand-in saw " + std::to_string(standin.requestCount()) + " requests";
    if (reasons != 1)
        return "the missing library was logged " + std::to_string(reasons.load()) + " times";
    return {};
}

// Set by OpenSSL's exit-time clean-up, through the hook OpenSSL runs during it.
std::atomic<bool> g_opensslTornDown{false};

// The last exit handler to run, as it is registered before libcurl is opened.
void reportWhetherOpensslWasTornDown()
{
    endCase(g_opensslTornDown ? "OpenSSL was torn down as the process ended" : "", "OpenSSL was left up to the end");
}

// A worker may still be opening libcurl, or making a transfer, when the process ends: OpenSSL
// must not free its tables under it on the way out.
std::string theProcessEndLeavesOpensslUp()
{
    std::atexit(reportWhetherOpensslWasTornDown);
    if (!CurlLibrary::get().loaded)
        return "libcurl did not open";
    void* crypto = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
    if (!crypto)
        endCase({}, "OpenSSL was left up to the end");  // a libcurl on another TLS stack
    using AtExit = int (*)(void (*)());
    const auto openSslAtExit = reinterpret_cast<AtExit>(::dlsym(crypto, "OPENSSL_atexit"));
    if (!openSslAtExit || openSslAtExit([] { g_opensslTornDown = true; }) != 1)
        return "OpenSSL takes no clean-up hook";
    std::exit(0);
}

TEST(CurlLibraryTest, TheProcessEndNeverTearsDownTheTlsLibraryUnderAWorker)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endCase(theProcessEndLeavesOpensslUp(), ""), testing::ExitedWithCode(0),
                "OpenSSL was left up to the end");
}

TEST(CurlLibraryTest, LibcurlIsMappedFromTheFirstWebCallOnAndItsCallReachesTheCloud)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endCase(libcurlComesWithTheFirstWebCall(), "loaded at the first web call"),
                testing::ExitedWithCode(0), "loaded at the first web call");
}

TEST(CurlLibraryTest, WithoutLibcurlEveryClientFailsAsWithAnUnreachableServer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endCase(webCallsFailAsTransportFailures(), "failed as transport failures"),
                testing::ExitedWithCode(0), "failed as transport failures");
}

}  // namespace
