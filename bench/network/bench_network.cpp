// Throughput of the request writer and the reply reader, and the cost of one blocking web
// request against a raw-socket round trip to the same stand-in (the baseline of this run).
// The client keeps its connection open between requests, so the raw round trip does too: one
// keep-alive connection, a POST and its reply read to its length. The two alternate request by
// request; medians. Logging stays at the app's level (Info); its lines go to stderr.
#include "CloudStandin.h"
#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/PacketBuilder.h"
#include "network/WebServiceReply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kThroughputWindow{700};
constexpr int kRoundTrips = 300;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the step repeatedly for the window; returns runs per second.
double perSecond(const std::function<void()>& step)
{
    long runs = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    do {
        for (int i = 0; i < 100; ++i)
            step();
        runs += 100;
        elapsed = Clock::now() - start;
    } while (elapsed < kThroughputWindow);
    return runs / std::chrono::duration<double>(elapsed).count();
}

// POSTs on one kept-alive connection, each read until its full reply is in: the least any
// client reusing its connection must do.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port) : m_port(port) {}
    ~RawConnection() { close(); }

    bool roundTrip(const std::string& request)
    {
        if (m_fd < 0 && !open())
            return false;
        if (::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            close();
            return false;
        }
        std::string reply;
        char chunk[8192];
        for (;;) {
            const auto headEnd = reply.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const auto lengthAt = reply.find("Content-Length: ");
                if (lengthAt == std::string::npos || lengthAt > headEnd)
                    break;
                if (reply.size() >= headEnd + 4 + std::stoul(reply.substr(lengthAt + 16)))
                    return true;
            }
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            reply.append(chunk, static_cast<std::size_t>(n));
        }
        close();
        return false;
    }

private:
    bool open()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return true;
        close();
        return false;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    std::uint16_t m_port;
    int m_fd = -1;
};

}  // namespace

int main()
{
    const FieldMap fields{{"user", "alice"}, {"pass", "U3VwM3ItU2VjcmV0"}, {"mac", "A0:B1:C2:D3:E4:F5"},
                          {"language", "en_US"}, {"type", "1"}, {"token", "a1b2c3d4"}, {"version", "NEW"},
                          {"phoneBrand", "PC & <Linux>"}, {"phoneOS", "6.1"}};
    std::size_t sink = 0;
    const double writes = perSecond([&] { sink += PacketBuilder::getSOAPRequestPack("login", fields, "").size(); });

    const std::string reply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><login_result><error>ERROR_OK</error>"
        "<session>0123456789abcdef0123456789abcdef</session><province>p</province><city>c</city><usertype>1</usertype>"
        "<server><ip>127.0.0.1</ip><port>56801</port><name>relay</name><url>http://127.0.0.1/</url></server></login_result>";
    const std::optional<std::string> replyText = reply;
    const double parses = perSecond([&] {
        const auto parsed = WebServiceReply::parse(replyText, "login_result", WebServiceReply::kLoginFailedTitleKey, nullptr);
        sink += parsed.field("session").size() + parsed.records("server").size();
    });

    cloudstandin::CloudStandin standin;
    if (!standin.start("127.0.0.1", 0)) {
        std::fprintf(stderr, "bench_network: the stand-in cannot listen on 127.0.0.1\n");
        return 1;
    }
    standin.script("userauth/login", cloudstandin::StandinReply::raw(reply));
    const std::string body = PacketBuilder::getSOAPRequestPack("login", fields, "");
    const std::string address = standin.address("userauth/login");
    const std::string rawRequest = "POST /domix/webservice/userauth/login HTTP/1.1\r\nHost: 127.0.0.1:"
        + std::to_string(standin.port()) + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;

    HttpClass::RequestWithAddrAndGetResponse(address, body);  // warm-up: libcurl's one-time set-up
    RawConnection raw(standin.port());
    raw.roundTrip(rawRequest);  // the connection opened before the clock runs, as the client's is
    std::vector<double> rawRuns;
    std::vector<double> clientRuns;
    int rawFailures = 0;
    int clientFailures = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
        auto start = Clock::now();
        rawFailures += raw.roundTrip(rawRequest) ? 0 : 1;
        rawRuns.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        start = Clock::now();
        clientFailures += HttpClass::RequestWithAddrAndGetResponse(address, body).has_value() ? 0 : 1;
        clientRuns.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const double rawMicros = median(rawRuns);
    const double clientMicros = median(clientRuns);
    standin.stop();

    std::printf("request bodies written per second:   %.0f\n", writes);
    std::printf("login replies parsed per second:     %.0f\n", parses);
    std::printf("raw-socket round trip on one kept-alive connection (baseline): %.1f us (median)\n", rawMicros);
    std::printf("blocking client round trip:          %.1f us (median)\n", clientMicros);
    std::printf("blocking client / raw socket ratio:  %.2f\n", clientMicros / rawMicros);
    if (rawFailures || clientFailures) {
        std::fprintf(stderr, "bench_network: %d raw and %d client round trips failed\n", rawFailures, clientFailures);
        return 1;
    }
    return sink == 0 ? 1 : 0;
}
