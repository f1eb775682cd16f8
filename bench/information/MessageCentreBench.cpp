// The message centre's refresh as the user's screen runs it, against a plain floor in the same
// run, at 100, 1,000 and 10,000 rows (half unit alarms, half information messages, in the
// local database). The centre's refresh reads both lists through the app's store and reloads
// its table; the floor reads the same rows with one plain SQLite statement per table and fills
// a QListWidget of the same size with the same texts. Each clock stops after the window has
// painted. The two alternate run by run. Prints medians in microseconds, the ratio to the
// floor, the cells the table holds (bounded by the screen) and the growth from 100 rows.
#include "ScreenBenchApp.h"
#include "BenchStats.h"
#include "informationViewController.h"

#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/View.h"
#include "kit/Window.h"

#include "storage/AlarmInfo.h"
#include "storage/AlarmTbl.h"
#include "storage/FaultCodeTable.h"
#include "storage/HelpMsg.h"
#include "storage/HelpMsgTble.h"
#include "storage/StorageContext.h"
#include "storage/TableOperation.h"

#include <QCoreApplication>
#include <QListWidget>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {100, 1000, 10000};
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

QString column(sqlite3_stmt* statement, int index)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)));
}

// The floor: the same rows read with a plain statement per table and shown in a plain list.
class PlainList {
public:
    explicit PlainList(const std::vector<std::string>& macs) : m_macs(macs)
    {
        m_list.setFixedSize(320, 568);
        m_list.setUniformItemSizes(true);
        m_list.show();
    }
    ~PlainList() { sqlite3_close(m_db); }

    int refresh()
    {
        // Opened once the app's store has made the database file.
        if (!m_db && sqlite3_open_v2(TableOperation::databasePath().c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return -1;
        m_list.clear();
        std::string alarms = "select devname, errmsg, reporttime from Alarm where reso = '0' and devmac in (";
        for (std::size_t i = 0; i < m_macs.size(); ++i)
            alarms += i ? ",?" : "?";
        alarms += ") order by rowid";
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, alarms.c_str(), -1, &statement, nullptr);
        for (std::size_t i = 0; i < m_macs.size(); ++i)
            sqlite3_bind_text(statement, int(i + 1), m_macs[i].c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW)
            m_list.addItem(column(statement, 0) + " " + column(statement, 1) + "\n" + column(statement, 2));
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(m_db, "select msgID, msgContent, datetime from HelpMsgTbl where user = ? order by rowid", -1,
                           &statement, nullptr);
        sqlite3_bind_text(statement, 1, kAccount, -1, SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW)
            m_list.addItem(column(statement, 0) + " " + column(statement, 1) + "\n" + column(statement, 2));
        sqlite3_finalize(statement);
        m_list.repaint();
        return m_list.count();
    }

private:
    std::vector<std::string> m_macs;
    sqlite3* m_db = nullptr;
    QListWidget m_list;
};

}  // namespace

int main(int argc, char** argv)
{
    ScreenBenchApp app(argc, argv);

    // A logged-in account whose units hold the alarms.
    const std::vector<std::string> codes = faultCodes();
    const int mostAlarms = kSizes[std::size(kSizes) - 1] / 2;
    std::vector<std::string> macs;
    for (std::size_t i = 0; macs.size() * codes.size() < std::size_t(mostAlarms); ++i) {
        char mac[13];
        std::snprintf(mac, sizeof mac, "A0B1C2D3%04zX", i);
        macs.emplace_back(mac);
    }
    StorageContext::setAccountProvider([] { return StorageContext::Account{kAccount, "session", "1"}; });
    StorageContext::setUnitMacsProvider([macs] { return macs; });

    // The centre on screen, as the menu's tab shows it.
    auto* centre = new informationViewController(nullptr);
    Window* window = Window::mainWindow();
    window->setFixedSize(320, 568);
    window->addSubview(centre->view());
    window->show();
    PlainList floor(macs);

    int alarmsStored = 0;
    int messagesStored = 0;
    std::size_t nextAlarm = 0;
    std::printf("message centre refresh: store reads, table reload and the window's paint, against a plain SQLite read\n"
                "filling and painting a QListWidget of the same rows; %d runs each, alternating, medians\n", kRuns);
    double first = 0;
    for (const int rows : kSizes) {
        while (alarmsStored < rows / 2) {
            const std::string& mac = macs[nextAlarm / codes.size()];
            if (AlarmTbl::addAlarmInfo(codes[nextAlarm % codes.size()], mac, "Unit " + mac))
                ++alarmsStored;
            ++nextAlarm;
        }
        while (messagesStored < rows / 2)
            HelpMsgTble::addContent("Filter check {0} for unit " + std::to_string(messagesStored++), "http://127.0.0.1/icon.png",
                                    kAccount, "");
        centre->UpdateData();
        QCoreApplication::processEvents();

        std::vector<double> refreshes;
        std::vector<double> floors;
        for (int run = 0; run < kRuns; ++run) {
            auto start = Clock::now();
            centre->UpdateData();
            window->repaint();
            refreshes.push_back(microsSince(start));
            QCoreApplication::processEvents();

            start = Clock::now();
            const int listed = floor.refresh();
            floors.push_back(microsSince(start));
            QCoreApplication::processEvents();
            if (listed != rows) {
                std::fprintf(stderr, "the plain list shows %d rows, not %d\n", listed, rows);
                return 1;
            }
        }
        TableView* table = centre->MSGTableView();
        if (table->numberOfRowsInSection(0) != rows) {
            std::fprintf(stderr, "the centre lists %d rows, not %d\n", table->numberOfRowsInSection(0), rows);
            return 1;
        }
        const double refresh = median(refreshes);
        const double plain = median(floors);
        if (first == 0)
            first = refresh;
        std::printf("  %6d rows: centre %10.1f us  plain list %10.1f us  ratio to floor %6.2f  growth from 100 rows %6.2f"
                    "  cells held %zu (made %zu)\n",
                    rows, refresh, plain, refresh / plain, refresh / first, table->visibleCells().size(),
                    std::size_t(table->findChildren<TableViewCell*>().size()));
    }
    std::printf("  goals: the 10,000-row refresh at most 3 times the 100-row one and under 100 ms; cells bounded by the screen\n");
    delete centre;
    StorageContext::reset();
    return 0;
}
