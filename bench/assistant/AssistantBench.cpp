// The assistant's costs on the user's path, each beside a raw loopback HTTP round trip to the
// same speech stand-in measured in the same run: the FLAC encoding of 5 s of recording (as a
// real-time factor), espeak-ng's synthesis time per sentence against the sentence's length,
// and a recognised text's way to keywords and the command set (the signed keyword request to
// the voice-semantics stand-in, its reply and the plan). Run it in a network namespace:
//   unshare -rn bash -c 'ip link set lo up; build/bench/assistant/assistant_bench'
#include "EspeakVoice.h"
#include "SemanticKeywordRequest.h"
#include "VoiceCommandPlan.h"
#include "WaveFileHeader.h"
#include "WaveToFlac.h"
#include "WebSeviceRequst.h"

#include "SpeechStandin.h"

#include "BenchStats.h"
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
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 21;
constexpr const char* kDeveloperId = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char* kPassword = "quiet-river-stone-ab";

// One POST on a fresh loopback connection, read to the end of the reply (Connection: close).
bool rawRoundTrip(std::uint16_t port, const std::string& body)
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
    const std::string request = "POST /norvotesk/semanticrecognization HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: text/xml; charset=UTF-8\r\nConnection: close\r\nContent-Length: "
                                + std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(fd);
    return true;
}

class Waiter : public WebSeviceRequstDelegate {
public:
    void webServiceRequestDidFinished(WebSeviceRequst* request) override
    {
        const auto reply = SemanticKeywordRequest::parseReply(request->getResultData());
        std::vector<std::string> keywords;
        if (reply)
            for (const QString& keyword : reply->keywords)
                keywords.push_back(keyword.toStdString());
        plan = VoiceCommandPlan::planForKeywords(keywords, VoiceCommandPlan::UnitView{}, "开机制冷");
        loop.quit();
    }
    void webServiceRequestDidFail(WebSeviceRequst*) override
    {
        failed = true;
        loop.quit();
    }
    QEventLoop loop;
    bool failed = false;
    VoiceCommandPlan::Plan plan;
};

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/assistant-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    QCoreApplication app(argc, argv);
    Log::setLevel(Log::Level::Info);   // the app's own level

    speechstandin::SpeechStandin standin;
    standin.setCredentials(kDeveloperId, kPassword);
    standin.addDefaultKeywords();
    if (!standin.start("127.0.0.1", 0, 0)) {
        std::fprintf(stderr, "cannot start the speech stand-in on loopback\n");
        return 1;
    }
    Settings::shared().set("semantics", "host", "127.0.0.1");
    Settings::shared().set("semantics", "port", std::to_string(standin.semanticsPort()));
    const KeywordRequestParams params{QString::fromLatin1(kDeveloperId), QString::fromLatin1(kPassword),
                                      QStringLiteral("BUS_ZNYYKT"), QStringLiteral("DEV_AC")};
    const QByteArray body = SemanticKeywordRequest::body(params, QStringLiteral("00:11:22:33:44:55"),
                                                         QDateTime::currentDateTime(), QStringLiteral("开机制冷"));

    // The floor: a raw loopback HTTP round trip of the same request.
    std::vector<double> raw;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        rawRoundTrip(standin.semanticsPort(), body.toStdString());
        raw.push_back(benchstats::micros(Clock::now() - start));
    }
    const double floorUs = benchstats::stats(raw).median;
    std::printf("raw loopback HTTP round trip: median %.0f us\n", floorUs);

    // Text -> keywords -> command set, the way the assistant goes.
    std::vector<double> road;
    std::size_t entries = 0;
    for (int i = 0; i < kRounds; ++i) {
        Waiter waiter;
        const auto start = Clock::now();
        const QByteArray signedBody = SemanticKeywordRequest::body(params, QStringLiteral("00:11:22:33:44:55"),
                                                                   QDateTime::currentDateTime(), QStringLiteral("开机制冷"));
        WebSeviceRequst::sendWebServiceRequstWithUrlString(SemanticKeywordRequest::endpoint(), signedBody, &waiter, 0);
        waiter.loop.exec();
        road.push_back(benchstats::micros(Clock::now() - start));
        entries = waiter.plan.set.size();
        if (waiter.failed)
            std::fprintf(stderr, "a keyword request failed\n");
    }
    const double roadUs = benchstats::stats(road).median;
    std::printf("text -> keywords -> command set (%zu entries): median %.0f us, %.2f x the raw round trip\n", entries,
                roadUs, roadUs / floorUs);

    // FLAC: 5 s of 16 kHz stereo speech-like sound.
    const std::string wave = std::string(folder) + "/five-seconds.wav";
    const std::string flac = std::string(folder) + "/five-seconds.flac";
    constexpr int kFrames = 5 * 16000;
    {
        std::FILE* out = std::fopen(wave.c_str(), "w+b");
        write_wave_header(out, 2, 16000, 16);
        std::mt19937 noise(7);
        std::normal_distribution<double> hiss(0, 300);
        for (int i = 0; i < kFrames; ++i) {
            const double t = i / 16000.0;
            const auto sample = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 220 * t) * std::sin(2 * M_PI * 3 * t)
                                                          + hiss(noise));
            const std::uint8_t bytes[4] = {std::uint8_t(sample), std::uint8_t(sample >> 8), std::uint8_t(sample),
                                           std::uint8_t(sample >> 8)};
            std::fwrite(bytes, 1, 4, out);
        }
        patch_wave_sizes(out);
        std::fclose(out);
    }
    std::vector<double> encode;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        convert_wave_to_flac(wave, flac, kFrames * 4);
        encode.push_back(benchstats::micros(Clock::now() - start));
    }
    const double encodeUs = benchstats::stats(encode).median;
    std::printf("FLAC encoding of 5 s: median %.0f us, real-time factor %.4f, %.1f x the raw round trip\n", encodeUs,
                encodeUs / 5e6, encodeUs / floorUs);

    // espeak-ng: synthesis time against the length of the speech made.
    const char* sentences[] = {"你好，欢迎使用诺沃泊屿语音系统！", "设置成功", "对不起，我没有听清楚，请重新说一遍。",
                               "开机,制冷模式,中风,26度"};
    const std::atomic<bool> never{false};
    for (const char* sentence : sentences) {
        std::vector<double> times;
        double seconds = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            const auto result = EspeakSynthesis::synthesize(sentence, "xiaoyu", 6, 100, never);
            times.push_back(benchstats::micros(Clock::now() - start));
            seconds = double(result.samples.size()) / EspeakSynthesis::kSampleRate;
        }
        const double us = benchstats::stats(times).median;
        std::printf("espeak-ng \"%s\": %.0f us for %.2f s of speech (%.3f of its length), %.1f x the raw round trip\n",
                    sentence, us, seconds, seconds > 0 ? us / (seconds * 1e6) : 0.0, us / floorUs);
    }
    standin.stop();
    std::string cleanup = std::string("rm -rf ") + folder;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
