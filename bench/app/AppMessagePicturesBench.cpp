// A message whose text names thousands of icons, against the real app: the app process started
// as a user starts it (offscreen, English), logged in automatically as a returning user with one
// unit on the LAN and the message kept in its store, with a probe loaded into it
// (MessagePageProbe) that does what a user does: the message centre's tab, the message's row,
// a while on its page, Back, then the settings tab and the About row. The icons come from a
// picture host on loopback that answers every icon with a picture of 1000 x 1000 pixels, or
// that takes every request and never answers. For each opening: the app's peak resident memory
// (VmHWM) and its memory while on the page, the requests that reached the picture host, and
// whether, and how soon, the About page showed after it. The floor is the same message with no
// icon at all. Goals: under 300 MB at the peak, and the About page shown after either host.
// The stand-ins are in this process, on loopback: run inside a network namespace:
//   unshare -rn bash -c 'ip link set lo up; build/bench/app/app_message_pictures_bench [icons] [seconds on the page]'
#include "AppProcess.h"
#include "BoundedPipe.h"
#include "LoggedInStandIns.h"
#include "PublicPages.h"
#include "StandinHttpServer.h"
#include "UnitStandIn.h"

#include <QBuffer>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kAccount = "iconsuser";
constexpr const char* kPasswordForm = "aWNvbnMtYmVuY2gtcGFzcw==";  // Base64 of "icons-bench-pass"
constexpr const char* kCity = "101010100";
constexpr int kUnitPort = 56873;
constexpr int kDiscoveryPort = 57094;
constexpr const char* kUnitMac = "c0c1d2e3f403";
constexpr const char* kUnitAddress = "127.0.3.4";
constexpr int kPictureSide = 1000;
constexpr auto kStepBound = 180s;
constexpr auto kPoll = 20ms;
constexpr double kGoalMb = 300;

// The picture host: counts every request; answers each with one large picture, or keeps silent.
class PictureHost {
public:
    explicit PictureHost(bool answers) : m_answers(answers)
    {
        QImage image(kPictureSide, kPictureSide, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_picture = buffer.data().toStdString();
    }
    bool start() { return m_server.start("127.0.0.1", 0); }
    void stop() { m_server.stop(); }
    int port() const { return m_server.port(); }
    int requests() const { return m_requests.load(); }

private:
    cloudstandin::HttpResponse answer(const cloudstandin::HttpRequest&)
    {
        ++m_requests;
        cloudstandin::HttpResponse response;
        if (!m_answers) {
            response.action = cloudstandin::HttpResponse::Action::Silence;
            return response;
        }
        response.contentType = "image/png";
        response.body = m_picture;
        return response;
    }

    const bool m_answers;
    std::string m_picture;
    std::atomic<int> m_requests{0};
    cloudstandin::StandinHttpServer m_server{[this](const cloudstandin::HttpRequest& r) { return answer(r); }};
};

// The message kept for the user: a title, then one marker per icon, the icons at addresses of
// their own on the host.
std::string messageSql(int icons, int port)
{
    std::string content = "Icons,Every icon of the catalogue:";
    std::string addresses;
    for (int i = 0; i < icons; ++i) {
        content += " {" + std::to_string(i) + "}";
        addresses += (i ? ";" : "") + std::string("http://127.0.0.1:") + std::to_string(port) + "/i/" + std::to_string(i) + ".png";
    }
    return "INSERT INTO HelpMsgTbl (msgID, msgContent, user, datetime, readsts, icon) VALUES ('M9000', '" + content + "', '"
           + kAccount + "', '2026-12-01 10:00:00', '0', '" + addresses + "');";
}

// A field of /proc/<pid>/status in megabytes (-1 when it cannot be read).
double statusMb(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0)
            continue;
        std::istringstream in(line.substr(field.size() + 1));
        double kilobytes = -1;
        in >> kilobytes;
        return kilobytes < 0 ? -1 : kilobytes / 1024;
    }
    return -1;
}

struct Client {
    fs::path requests;
    fs::path answers;
    static constexpr std::chrono::milliseconds kBound{30000};

    pid_t start(const fs::path& home) const
    {
        ::mkfifo(requests.c_str(), 0600);
        ::mkfifo(answers.c_str(), 0600);
        return appprocess::start(AIR_APP_PROGRAM, {}, home,
                                 {{"LC_ALL", "en_US.UTF-8"},
                                  {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                  {"LD_PRELOAD", AIR_MESSAGE_PROBE},
                                  {"AIR_MESSAGE_PROBE_REQUESTS", requests.string()},
                                  {"AIR_MESSAGE_PROBE_ANSWERS", answers.string()}});
    }
    // Asks for the step and waits until it is done (its time and stall) or has no way.
    struct Step {
        bool done = false;
        double ms = -1;
        double stallMs = -1;
    };
    Step run(char step, pid_t app, double* peakRssMb) const
    {
        boundedpipe::write(requests.string(), std::string(1, step), kBound);
        const auto begun = Clock::now();
        while (Clock::now() - begun < kStepBound) {
            std::this_thread::sleep_for(kPoll);
            if (peakRssMb)
                *peakRssMb = std::max(*peakRssMb, statusMb(app, "VmRSS"));
            boundedpipe::write(requests.string(), "w", kBound);
            int state = -1;
            Step result;
            std::istringstream in(boundedpipe::read(answers.string(), kBound).value_or(""));
            in >> state >> result.ms >> result.stallMs;
            if (state == 1) {
                result.done = true;
                return result;
            }
            if (state == 2)
                break;
        }
        return {};
    }
};

struct Opening {
    std::string name;
    int icons = 0;
    bool hostAnswers = true;
};

}  // namespace

int main(int argc, char** argv)
{
    const int icons = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
    const int secondsOnPage = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    LoggedInStandIns standIns(kCity);
    if (!standIns.start())
        return 1;
    standIns.addAccount(kAccount, kPasswordForm);
    // The About page the settings tab opens: the stand-in's own.
    cloudstandin::PublicPages publicPages(standIns.cloud);
    UnitStandIn lanUnit(LoggedInStandIns::lanUnit(kUnitAddress, kUnitMac, kUnitPort, kDiscoveryPort));
    if (!standIns.startBoundUnit(lanUnit, kAccount, "Living room unit", kCity))
        return 1;
    const std::string settings = standIns.appSettings(kUnitPort, kDiscoveryPort);
    const auto root = fs::temp_directory_path() / ("air-icons-" + std::to_string(::getpid()));

    const std::vector<Opening> openings = {
        {"floor: the message without icons", 0, true},
        {std::to_string(icons) + " icons, the host answers each", icons, true},
        {std::to_string(icons) + " icons, the host never answers", icons, false},
    };
    int result = 0;
    for (std::size_t n = 0; n < openings.size(); ++n) {
        const Opening& opening = openings[n];
        PictureHost host(opening.hostAnswers);
        if (!host.start()) {
            std::fprintf(stderr, "the picture host did not start\n");
            return 1;
        }
        const std::string name = "o" + std::to_string(n);
        const auto home = appprocess::makeHome(root, name, settings,
                                               appprocess::returningUserSql(kAccount, kPasswordForm)
                                                   + messageSql(opening.icons, host.port()));
        const Client probe{root / (name + "-requests"), root / (name + "-answers")};
        const pid_t app = probe.start(home);
        double pageRssMb = -1;
        const Client::Step page = probe.run('i', app, nullptr);
        // A while on the page, as a reader stays: the icons come in meanwhile.
        const auto onPage = Clock::now();
        while (page.done && Clock::now() - onPage < std::chrono::seconds(secondsOnPage)) {
            std::this_thread::sleep_for(100ms);
            pageRssMb = std::max(pageRssMb, statusMb(app, "VmRSS"));
        }
        const int requestsOnPage = host.requests();
        const Client::Step back = page.done ? probe.run('b', app, nullptr) : Client::Step{};
        const Client::Step about = back.done ? probe.run('a', app, nullptr) : Client::Step{};
        const double peakMb = statusMb(app, "VmHWM");
        appprocess::stop(app);
        host.stop();
        std::printf("%-44s page %s (%.0f ms, stall %.1f ms), %d requests to the host, memory on the page up to %.0f MB, "
                    "peak %.0f MB%s; back %s; About %s (%.0f ms after the tap, stall %.1f ms)\n",
                    opening.name.c_str(), page.done ? "shown" : "NOT SHOWN", page.ms, page.stallMs, requestsOnPage, pageRssMb,
                    peakMb, opening.icons > 0 ? (peakMb < kGoalMb ? " (under the goal)" : " (OVER THE GOAL)") : "",
                    back.done ? "done" : "NOT DONE", about.done ? "shown" : "NOT SHOWN", about.ms, about.stallMs);
        std::fflush(stdout);
        if (!page.done || !about.done || (opening.icons > 0 && peakMb >= kGoalMb))
            result = 1;
    }
    std::printf("  goals: peak under %.0f MB with the icons, and the About page shown after the message\n", kGoalMb);
    fs::remove_all(root);
    lanUnit.stop();
    standIns.relay.stop();
    standIns.cloud.stop();
    return result;
}
