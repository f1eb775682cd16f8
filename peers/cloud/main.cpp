// air-cloud-standin: runs the cloud web-service stand-in until SIGINT or SIGTERM.
#include "AccountOperations.h"
#include "AppUpdateOperation.h"
#include "AroundTempOperation.h"
#include "DeviceOperations.h"
#include "RelayServiceLink.h"
#include "DocumentOperations.h"
#include "EnergyOperations.h"
#include "CloudStandin.h"
#include "FamilyOperations.h"
#include "MessageOperations.h"
#include "ProfileOperations.h"
#include "PublicPages.h"
#include "WeatherOperation.h"
#include "SleepLineOperations.h"
#include "SleepTimerSeed.h"
#include "StandinJournal.h"
#include "SuggestionOperations.h"
#include "WeekTimingOperations.h"

#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: air-cloud-standin [--host 127.0.0.1] [--port N] [--seed FILE] [--record FILE] [--journal FILE]\n");
}

// A ready account with bound units, read from a seed file of lines:
//   account NAME PASSWORD
//   relay HOST PORT
//   unit MAC CATALOGUE TYPEID GROUPID GROUPNAME NAME...   (one per bound unit, names may hold blanks)
//   energy MAC DAYS   (hourly use and indoor readings of the unit for DAYS days up to now)
//   appupdate VERSION URL COMMENT...   (the version the update check offers; none by default)
//   message DATE TIME TITLE,TEXT...   (a message waiting for every account, handed out once)
// "#" starts a comment line.
struct Seed {
    struct Unit {
        std::string mac, catalogue, typeId, groupId, groupName, name;
    };
    std::vector<std::pair<std::string, std::string>> accounts;
    std::string relayHost;
    int relayPort = 0;
    std::vector<Unit> units;
    cloudstandin::SleepTimerSeed curvesAndTimers;
    std::vector<std::pair<std::string, int>> energy;  // MAC, days
    std::optional<cloudstandin::AppUpdateOperation::Version> appUpdate;
    std::vector<cloudstandin::DeviceOperations::Message> messages;
};

bool readSeed(const std::string& path, Seed& seed)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        if (kind == "account") {
            std::string name, password;
            if (!(words >> name >> password))
                return false;
            seed.accounts.emplace_back(name, password);
        } else if (kind == "relay") {
            if (!(words >> seed.relayHost >> seed.relayPort))
                return false;
        } else if (kind == "unit") {
            Seed::Unit unit;
            if (!(words >> unit.mac >> unit.catalogue >> unit.typeId >> unit.groupId >> unit.groupName))
                return false;
            std::getline(words >> std::ws, unit.name);
            seed.units.push_back(unit);
        } else if (kind == "energy") {
            std::string mac;
            int days = 0;
            if (!(words >> mac >> days) || days <= 0)
                return false;
            seed.energy.emplace_back(mac, days);
        } else if (kind == "message") {
            std::string date, time, content;
            if (!(words >> date >> time))
                return false;
            std::getline(words >> std::ws, content);
            if (content.empty())
                return false;
            seed.messages.push_back({content, date + " " + time});
        } else if (kind == "appupdate") {
            cloudstandin::AppUpdateOperation::Version version;
            if (!(words >> version.appversion >> version.apppath))
                return false;
            std::getline(words >> std::ws, version.comment);
            seed.appUpdate = version;
        } else if (!seed.curvesAndTimers.readLine(kind, words)) {
            return false;
        }
    }
    return true;
}

std::string base64(const std::string& text)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    if (i + 1 == text.size()) {
        const unsigned v = (unsigned char)text[i] << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

// Appends the requests received since the last call to the record file, one line each: the
// operation, then every field as name=value, tab-separated (scripts wait for lines there).
void appendRecord(const cloudstandin::CloudStandin& standin, std::ofstream& record, std::size_t& written)
{
    const auto requests = standin.requests();
    for (; written < requests.size(); ++written) {
        record << requests[written].operation;
        for (const auto& field : requests[written].fields)
            record << '\t' << field.name << '=' << field.text;
        record << '\n';
    }
    record.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    long port = 0;
    auto seed = std::make_shared<Seed>();
    std::string recordPath;
    std::string journalPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--record" && i + 1 < argc) {
            recordPath = argv[++i];
        } else if (option == "--journal" && i + 1 < argc) {
            journalPath = argv[++i];
        } else if (option == "--seed" && i + 1 < argc) {
            if (!readSeed(argv[++i], *seed)) {
                std::fprintf(stderr, "air-cloud-standin: cannot read the seed file %s\n", argv[i]);
                return 2;
            }
        } else if ((option == "--host" || option == "--port") && i + 1 < argc) {
            const char* value = argv[++i];
            if (option == "--host") {
                host = value;
            } else {
                char* end = nullptr;
                port = std::strtol(value, &end, 10);
                if (*end != '\0' || port < 0 || port > 65535) {
                    usage();
                    return 2;
                }
            }
        } else {
            usage();
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread inherits the block; main waits below
    std::signal(SIGPIPE, SIG_IGN);

    cloudstandin::CloudStandin standin;
    cloudstandin::AccountOperations accounts(standin);
    cloudstandin::ProfileOperations profiles(standin, accounts);
    cloudstandin::WeatherOperation weather(standin, accounts);
    cloudstandin::MessageOperations messages(standin, accounts);
    cloudstandin::SleepLineOperations sleepLines(standin, accounts);
    cloudstandin::WeekTimingOperations weekTimings(standin, accounts);
    cloudstandin::SuggestionOperations suggestions(standin, accounts);
    cloudstandin::AppUpdateOperation appUpdate(standin, accounts);
    if (seed->appUpdate)
        appUpdate.offer(*seed->appUpdate);
    for (const auto& [name, password] : seed->accounts)
        accounts.addAccount(name, {base64(password), "1", "", ""});
    if (!seed->relayHost.empty())
        accounts.setRelayServer(seed->relayHost, seed->relayPort);
    // Every seeded account starts with the seeded units bound.
    cloudstandin::DeviceOperations devices(standin, accounts);
    for (const auto& [name, password] : seed->accounts)
        for (const auto& unit : seed->units) {
            cloudstandin::DeviceOperations::Unit bound;
            bound.mac = unit.mac;
            bound.catalogue = unit.catalogue;
            bound.typeId = unit.typeId;
            bound.groupId = unit.groupId;
            bound.groupName = unit.groupName;
            bound.name = unit.name;
            devices.addUnit(name, bound);
        }
    for (const auto& [name, password] : seed->accounts)
        for (const auto& message : seed->messages)
            devices.addMessage(name, message);
    // Every seeded unit has a community temperature to show.
    cloudstandin::AroundTempOperation aroundTemps(standin, accounts);
    for (const auto& unit : seed->units)
        aroundTemps.setTemperature(unit.mac, "26");
    std::vector<std::string> accountNames;
    for (const auto& [name, password] : seed->accounts)
        accountNames.push_back(name);
    seed->curvesAndTimers.applyTo(sleepLines, weekTimings, accountNames);
    // Readings up to the current hour of the local clock, as the app's periods count them.
    cloudstandin::EnergyOperations energy(standin, accounts);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (const auto& unit : seed->units)
        energy.setUnitName(unit.mac, unit.name);
    for (const auto& [mac, days] : seed->energy)
        energy.seed(mac, {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour, days);
    cloudstandin::FamilyOperations family(standin, accounts);
    devices.setMemberLookup(family.memberLookup());
    // What users changed in earlier runs, on top of the seed; the units' own state is not
    // the service's and is not replayed (smart mode is started below, after the replay).
    std::optional<cloudstandin::StandinJournal> journal;
    if (!journalPath.empty()) {
        journal.emplace(standin, accounts, journalPath);
        const int replayed = journal->replay();
        if (replayed > 0)
            std::fprintf(stderr, "air-cloud-standin: %d changes of earlier runs replayed from %s\n", replayed,
                         journalPath.c_str());
    }
    // Smart mode reaches the units through the seeded relay, as the real service's does.
    if (!seed->relayHost.empty()) {
        const cloudstandin::RelayServiceLink relayLink(seed->relayHost, seed->relayPort);
        devices.setCloudModeStarter([relayLink](const std::vector<std::string>& macs) {
            if (!relayLink.startSmartMode(macs))
                std::fprintf(stderr, "smart mode: the relay took not every command\n");
        });
    }
    if (journal)
        journal->keep();
    if (!standin.start(host, static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "air-cloud-standin: cannot listen on %s:%ld: %s\n", host.c_str(), port, std::strerror(errno));
        return 1;
    }
    // The About pages and help documents, and the newest help document of every language.
    cloudstandin::PublicPages pages(standin);
    cloudstandin::DocumentOperations documents(standin);
    for (const char* code : {"zhcn", "enus", "italy", "RU", "SP", "FR"}) {
        const std::string document = std::string(code) == "zhcn" ? "help_cn.pdf" : "help_en.pdf";
        documents.setNewest(code, {"1", standin.baseAddress() + "/public/air/" + document});
    }
    std::printf("%u\n", standin.port());
    std::fflush(stdout);

    if (recordPath.empty()) {
        int received = 0;
        sigwait(&signals, &received);
    } else {
        std::ofstream record(recordPath, std::ios::app);
        std::size_t written = 0;
        const timespec step{0, 100'000'000};
        while (sigtimedwait(&signals, nullptr, &step) < 0)
            appendRecord(standin, record, written);
        appendRecord(standin, record, written);
    }
    standin.stop();
    return 0;
}
