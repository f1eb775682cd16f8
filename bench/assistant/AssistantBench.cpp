// The assistant's costs on the user's path, in one run:
// - a recognised text's whole way to a unit: the signed keyword request to the voice-semantics
//   stand-in over loopback, its reply read into keywords, the command set planned for the
//   focused unit and sent through the command runner, until the command's bytes arrive on the
//   unit's stand-in; beside the floor of the same bytes on a bare path: a raw HTTP round trip of
//   the same keyword request to the same stand-in, then a raw write of the same command bytes
//   to the same unit's socket. Requests go one at a time with idle gaps between them, the way a
//   user speaks, road and floor alternating so a drift of the machine reaches both, at the
//   app's own logging level;
// - the FLAC encoding of 5 s of recording, as a real-time factor;
// - espeak-ng's synthesis time per sentence against the sentence's length.
// Run it in a network namespace, stderr where the app's would go:
//   unshare -rn bash -c 'ip link set lo up; build/bench/assistant/assistant_bench 2>/dev/null'
#include "EspeakVoice.h"
#include "SemanticKeywordRequest.h"
#include "VLKAdditions.h"
#include "VoiceCommandPlan.h"
#include "WaveFileHeader.h"
#include "WaveToFlac.h"
#include "WebSeviceRequst.h"

#include "SpeechStandin.h"

#include "BenchSockets.h"
#include "BenchStats.h"
#include "GroupCommandRig.h"

#include "basic/Aircon.h"
#include "basic/AirconCMDThreadFunction.h"
#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/Settings.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 41;
constexpr int kWarmUpRounds = 3;
// Between two spoken requests: the unit has answered and every link is quiet again.
constexpr auto kIdleGap = std::chrono::milliseconds(20);
constexpr auto kWait = std::chrono::seconds(30);
constexpr const char* kDeveloperId = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* kPassword = "quiet-river-stone-ab";
constexpr const char* kSpoken = "开机制冷";
constexpr std::uint32_t kCommandMessage = 10004;

const KeywordRequestParams& requestParams()
{
    static const KeywordRequestParams params{QString::fromLatin1(kDeveloperId), QString::fromLatin1(kPassword),
                                             QStringLiteral("BUS_ZNYYKT"), QStringLiteral("DEV_AC")};
    return params;
}

// One POST on a fresh loopback connection with the app's headers, read to the end of the reply
// (Connection: close).
bool rawRoundTrip(std::uint16_t port, const QByteArray& body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    const std::string request = std::string("POST ") + SemanticKeywordRequest::kPath
                                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nMethod: POST\r\n"
                                  "Content-Type: text/xml; charset=UTF-8\r\nConnection: close\r\nContent-Length: "
                                + std::to_string(body.size()) + "\r\n\r\n" + body.toStdString();
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    std::size_t received = 0;
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        received += static_cast<std::size_t>(got);
    ::close(fd);
    return received > 0;
}

// What the control screen does with a recognised text: the signed request, the keywords of its
// reply, the plan for the focused unit and, for a set to send, the powered-on page's send.
class SpokenRequest : public WebSeviceRequstDelegate {
public:
    void send(const QString& text)
    {
        const QByteArray body =
            SemanticKeywordRequest::body(requestParams(), VLKAdditions::getMacAddress(), QDateTime::currentDateTime(), text);
        WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), body, this, 0);
        m_text = text.toStdString();
        m_loop.exec();
    }
    void webServiceRequestDidFinished(WebSeviceRequst* request) override
    {
        const auto reply = SemanticKeywordRequest::parseReply(request->getResultData());
        std::vector<std::string> keywords;
        if (reply)
            for (const QString& keyword : reply->keywords)
                keywords.push_back(keyword.toStdString());
        plan = VoiceCommandPlan::planForKeywords(keywords, focusedUnit(), m_text);
        planned = Clock::now();
        if (plan.outcome == VoiceCommandPlan::Outcome::SendSet) {
            AirconCMDThreadFunction::setWaitMessageNum(1);
            AirconCMDThreadFunction::sendAirConMultiCMD(AttributeValues(plan.set.begin(), plan.set.end()), nullptr);
            sent = true;
        }
        m_loop.quit();
    }
    void webServiceRequestDidFail(WebSeviceRequst*) override { m_loop.quit(); }

    bool sent = false;
    VoiceCommandPlan::Plan plan;
    Clock::time_point planned;

private:
    // The focused unit as the control screen sees it, its powered-on page showing when it is on.
    static VoiceCommandPlan::UnitView focusedUnit()
    {
        AirconMng* units = AppState::shared().pAirconMng();
        const auto focused = units ? units->getSelectedDevice() : nullptr;
        if (!focused)
            return {};
        VoiceCommandPlan::UnitView unit = VoiceCommandPlan::viewOf(*focused);
        unit.pageStatus = unit.powerState == 1 ? 1 : 0;
        return unit;
    }

    std::string m_text;
    QEventLoop m_loop;
};

// A connection of our own to the unit's socket, written raw as the floor of the command's way.
class RawUnitLink {
public:
    explicit RawUnitLink(const UnitStandIn::Config& unit)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(unit.unitPort));
        ::inet_pton(AF_INET, unit.address.c_str(), &address.sin_addr);
        m_fd = benchsockets::connectWithoutDelay(address);
    }
    ~RawUnitLink() { ::close(m_fd); }
    RawUnitLink(const RawUnitLink&) = delete;
    RawUnitLink& operator=(const RawUnitLink&) = delete;

    bool write(const std::vector<std::uint8_t>& bytes) const
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The unit's answers, read off so they never pile up.
    void drain() const
    {
        char buffer[4096];
        while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

private:
    int m_fd = -1;
};

std::uint32_t messageId(const std::vector<std::uint8_t>& message)
{
    return message.size() < 4 ? 0
                              : std::uint32_t(message[0]) << 24 | std::uint32_t(message[1]) << 16
                                    | std::uint32_t(message[2]) << 8 | message[3];
}

// The idle time between two requests, spent as the app spends it: its event loop runs (the
// last request's objects are deleted there) and the unit manager's queued work is done.
void idleGap(GroupCommandRig& rig)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.queue().pumpFor(kIdleGap);
}

struct RoadFigures {
    std::vector<double> road;
    std::vector<double> roadToPlan;   // the road's part until the command set is handed to the runner
    std::vector<double> floor;
    std::vector<double> floorHttp;
    std::size_t entries = 0;
    std::size_t commandBytes = 0;
    int lost = 0;
};

// Road and floor, alternating, one request at a time.
RoadFigures measureRoad(GroupCommandRig& rig, const speechstandin::SpeechStandin& speech)
{
    RoadFigures figures;
    UnitStandIn& unit = rig.standIn(0);
    const QString spoken = QString::fromUtf8(kSpoken);
    // Microseconds from the text until the unit holds the command, and until the command set
    // was handed to the runner; negative when the command never arrived.
    auto roadOnce = [&]() -> std::pair<double, double> {
        const std::size_t before = unit.receivedMessages().size();
        const auto start = Clock::now();
        SpokenRequest request;
        request.send(spoken);
        const bool arrived = request.sent && unit.waitForMessages(before + 1, kWait);
        const double took = benchstats::microsSince(start);
        figures.entries = request.plan.set.size();
        AirconCMDThreadFunction::waitForCommandThreads();
        return {arrived ? took : -1, benchstats::micros(request.planned - start)};
    };

    for (int i = 0; i < kWarmUpRounds; ++i) {
        roadOnce();
        idleGap(rig);
    }
    // The floor replays exactly what the app wrote and what it asked.
    const auto received = unit.receivedMessages();
    if (received.empty() || messageId(received.back()) != kCommandMessage) {
        figures.lost = 1;
        return figures;
    }
    const std::vector<std::uint8_t> command = received.back();
    figures.commandBytes = command.size();
    const QByteArray body = SemanticKeywordRequest::body(requestParams(), VLKAdditions::getMacAddress(),
                                                         QDateTime::currentDateTime(), spoken);
    const RawUnitLink link(unit.config());
    if (!unit.waitForConnections(2, kWait)) {
        figures.lost = 1;
        return figures;
    }

    for (int i = 0; i < kRounds; ++i) {
        const auto [took, toPlan] = roadOnce();
        if (took < 0) {
            ++figures.lost;
        } else {
            figures.road.push_back(took);
            figures.roadToPlan.push_back(toPlan);
        }
        idleGap(rig);

        const std::size_t before = unit.receivedMessages().size();
        const auto start = Clock::now();
        const bool answered = rawRoundTrip(speech.semanticsPort(), body);
        const double http = benchstats::microsSince(start);
        const bool arrived = answered && link.write(command) && unit.waitForMessages(before + 1, kWait);
        const double floor = benchstats::microsSince(start);
        if (arrived) {
            figures.floor.push_back(floor);
            figures.floorHttp.push_back(http);
        } else {
            ++figures.lost;
        }
        idleGap(rig);
        link.drain();
    }
    return figures;
}

void writeFiveSecondsOfSpeechLikeSound(const std::string& path, int frames)
{
    std::FILE* out = std::fopen(path.c_str(), "w+b");
    write_wave_header(out, 2, 16000, 16);
    std::mt19937 noise(7);
    std::normal_distribution<double> hiss(0, 300);
    for (int i = 0; i < frames; ++i) {
        const double t = i / 16000.0;
        const auto sample =
            static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 220 * t) * std::sin(2 * M_PI * 3 * t) + hiss(noise));
        const std::uint8_t bytes[4] = {std::uint8_t(sample), std::uint8_t(sample >> 8), std::uint8_t(sample),
                                       std::uint8_t(sample >> 8)};
        std::fwrite(bytes, 1, 4, out);
    }
    patch_wave_sizes(out);
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/assistant-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        setenv(variable, folder, 1);
    QCoreApplication app(argc, argv);
    Log::setLevel(Log::Level::Info);   // the app's own level

    speechstandin::SpeechStandin speech;
    speech.setCredentials(kDeveloperId, kPassword);
    speech.addDefaultKeywords();
    if (!speech.start("127.0.0.1", 0, 0)) {
        std::fprintf(stderr, "cannot start the speech stand-in on loopback\n");
        return 1;
    }
    Settings::shared().set("semantics", "host", "127.0.0.1");
    Settings::shared().set("semantics", "port", std::to_string(speech.semanticsPort()));
    Settings::shared().set("device", "wifi_interface", "lo");

    int failures = 0;
    double httpFloorUs = 0;
    {
        GroupCommandRig::Config one;
        one.units = 1;
        GroupCommandRig rig(one);
        if (!rig.start()) {
            std::fprintf(stderr, "the unit rig did not start (run inside a network namespace)\n");
            return 1;
        }
        const RoadFigures figures = measureRoad(rig, speech);
        const auto road = benchstats::stats(figures.road);
        const auto floor = benchstats::stats(figures.floor);
        httpFloorUs = benchstats::median(figures.floorHttp);
        std::printf("\"%s\" -> keyword request -> keywords -> command set (%zu entries) -> %zu command bytes on the unit,\n"
                    "one request at a time with %lld ms between requests, %zu requests each way\n",
                    kSpoken, figures.entries, figures.commandBytes, static_cast<long long>(kIdleGap.count()),
                    figures.road.size());
        std::printf("  %-34s median %9.1f us  p99 %9.1f us   (floor; its HTTP part: median %.1f us)\n",
                    "raw HTTP round trip + raw write", floor.median, floor.p99, httpFloorUs);
        std::printf("  %-34s median %9.1f us  p99 %9.1f us   ratio %5.2f (until the set is sent: median %.1f us)\n",
                    "the assistant's road", road.median, road.p99, floor.median > 0 ? road.median / floor.median : 0.0,
                    benchstats::median(figures.roadToPlan));
        if (figures.lost > 0) {
            std::fprintf(stderr, "%d requests did not bring their command to the unit\n", figures.lost);
            ++failures;
        }
    }
    if (httpFloorUs <= 0)
        return 1;

    // FLAC: 5 s of 16 kHz stereo speech-like sound.
    const std::string wave = std::string(folder) + "/five-seconds.wav";
    const std::string flac = std::string(folder) + "/five-seconds.flac";
    constexpr int kFrames = 5 * 16000;
    writeFiveSecondsOfSpeechLikeSound(wave, kFrames);
    // The HTTP floor of the lines below, measured alternately with each of their samples.
    const QByteArray floorBody = SemanticKeywordRequest::body(requestParams(), VLKAdditions::getMacAddress(),
                                                              QDateTime::currentDateTime(), QString::fromUtf8(kSpoken));
    const auto httpFloorOnce = [&](std::vector<double>& floors) {
        std::this_thread::sleep_for(kIdleGap);
        const auto start = Clock::now();
        if (rawRoundTrip(speech.semanticsPort(), floorBody))
            floors.push_back(benchstats::microsSince(start));
        std::this_thread::sleep_for(kIdleGap);
    };
    std::vector<double> encode, encodeFloors;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        if (convert_wave_to_flac(wave, flac, kFrames * 4) != kFlacConverted)
            ++failures;
        encode.push_back(benchstats::microsSince(start));
        httpFloorOnce(encodeFloors);
    }
    const double encodeUs = benchstats::median(encode);
    std::printf("FLAC encoding of 5 s: median %.0f us, real-time factor %.4f, %.1f x the raw HTTP round trip "
                "(alternating: median %.0f us)\n",
                encodeUs, encodeUs / 5e6, encodeUs / benchstats::median(encodeFloors), benchstats::median(encodeFloors));

    // espeak-ng: synthesis time against the length of the speech made.
    const char* sentences[] = {"你好，欢迎使用诺沃泊屿语音系统！", "设置成功", "对不起，我没有听清楚，请重新说一遍。",
                               "开机,制冷模式,中风,26度"};
    const std::atomic<bool> never{false};
    for (const char* sentence : sentences) {
        std::vector<double> times, floors;
        double seconds = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            const auto result = EspeakSynthesis::synthesize(sentence, "xiaoyu", 6, 100, never);
            times.push_back(benchstats::microsSince(start));
            seconds = double(result.samples.size()) / EspeakSynthesis::kSampleRate;
            httpFloorOnce(floors);
        }
        const double us = benchstats::median(times);
        std::printf("espeak-ng \"%s\": %.0f us for %.2f s of speech (%.3f of its length), %.1f x the raw HTTP round trip\n",
                    sentence, us, seconds, seconds > 0 ? us / (seconds * 1e6) : 0.0, us / benchstats::median(floors));
    }
    speech.stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return failures == 0 ? 0 : 1;
}
