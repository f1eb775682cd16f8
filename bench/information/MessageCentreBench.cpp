// The message centre's refresh as the user's screen runs it, against the bare store reads in
// the same run: 1000 unit alarms and 1000 information messages in the local database, the
// centre on screen in the window, and each refresh reading both lists and reloading its table.
// Prints medians in microseconds and the ratio of the refresh to the two reads alone.
#include "ScreenBenchApp.h"
#include "BenchStats.h"
#include "informationViewController.h"

#include "kit/TableView.h"
#include "kit/View.h"
#include "kit/Window.h"

#include "storage/AlarmInfo.h"
#include "storage/AlarmTbl.h"
#include "storage/FaultCodeTable.h"
#include "storage/HelpMsg.h"
#include "storage/HelpMsgTble.h"
#include "storage/StorageContext.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kAlarms = 1000;
constexpr int kMessages = 1000;
constexpr int kRuns = 21;
constexpr const char* kAccount = "bench";

using Clock = std::chrono::steady_clock;
using benchstats::median;
using benchstats::microsSince;

// Every fault code with a text, as the units report them.
std::vector<std::string> faultCodes()
{
    static const char* const kDigits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::string> codes;
    for (int number = 0; number <= 200; ++number) {
        const std::string code = std::string("50e0") + kDigits[number / 62] + kDigits[number % 62];
        if (FaultCodeTable::text(code) && !FaultCodeTable::isReserved(code))
            codes.push_back(code);
    }
    return codes;
}

}  // namespace

int main(int argc, char** argv)
{
    ScreenBenchApp app(argc, argv);

    // A logged-in account whose units hold the alarms.
    const std::vector<std::string> codes = faultCodes();
    std::vector<std::string> macs;
    for (std::size_t i = 0; macs.size() * codes.size() < std::size_t(kAlarms); ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "A0B1C2D3%04zX", i);
        macs.emplace_back(mac);
    }
    StorageContext::setAccountProvider([] { return StorageContext::Account{kAccount, "session", "1"}; });
    StorageContext::setUnitMacsProvider([macs] { return macs; });
    int stored = 0;
    for (const std::string& mac : macs)
        for (const std::string& code : codes)
            if (stored < kAlarms && AlarmTbl::addAlarmInfo(code, mac, "Unit " + mac))
                ++stored;
    for (int i = 0; i < kMessages; ++i)
        HelpMsgTble::addContent("Filter check {0} for unit " + std::to_string(i), "http://127.0.0.1/icon.png", kAccount, "");
    const auto alarms = AlarmInfo::getAllAlarmsInfo();
    const auto messages = HelpMsg::getAllHelpMsgs();
    if (!alarms || int(alarms->size()) != kAlarms || !messages || int(messages->size()) != kMessages) {
        std::fprintf(stderr, "the store holds %zu alarms and %zu messages, not %d and %d\n", alarms ? alarms->size() : 0,
                     messages ? messages->size() : 0, kAlarms, kMessages);
        return 1;
    }

    // The centre on screen, as the menu's tab shows it.
    auto* centre = new informationViewController(nullptr);
    Window* window = Window::mainWindow();
    window->setFixedSize(320, 568);
    window->addSubview(centre->view());
    window->show();
    centre->UpdateData();
    QCoreApplication::processEvents();

    std::vector<double> refreshes;
    std::vector<double> reads;
    for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        centre->UpdateData();
        refreshes.push_back(microsSince(start));
        QCoreApplication::processEvents();

        start = Clock::now();
        const auto readAlarms = AlarmInfo::getAllAlarmsInfo();
        const auto readMessages = HelpMsg::getAllHelpMsgs();
        reads.push_back(microsSince(start));
        if (!readAlarms || !readMessages)
            return 1;
    }
    if (centre->MSGTableView()->numberOfRowsInSection(0) != kAlarms + kMessages) {
        std::fprintf(stderr, "the centre lists %d rows\n", centre->MSGTableView()->numberOfRowsInSection(0));
        return 1;
    }
    const double refresh = median(refreshes);
    const double read = median(reads);
    std::printf("message centre refresh, %d alarms + %d messages (reads and table reload): %10.1f us  ratio to bare reads %6.2f\n",
                kAlarms, kMessages, refresh, refresh / read);
    std::printf("bare store reads of the same alarms and messages:                        %10.1f us\n", read);
    delete centre;
    StorageContext::reset();
    return 0;
}
