// The message centre's refresh as the user's screen runs it, against a plain floor in the same
// run, at 100, 1,000 and 10,000 rows (half unit alarms, half information messages, in the
// local database). The centre's refresh reads both lists through the app's store and reloads
// its table, which makes cells only for the rows in its band; the floor counts both lists with
// one plain SQLite statement per table (the length a scrolled list needs), reads the texts of
// the rows a screen of the table's size shows with a limited statement, and fills a QListWidget
// of that size with them. The floor leaves out what the screen adds to a plain list: the rows
// just outside the screen kept ready for a scroll, the unread marks, the per-row layout and a
// scroll range over the whole list. Each clock stops after the window has painted. The two
// alternate run by run. Prints medians in microseconds, the ratio to the floor, the rows the
// floor fills, the cells the table holds (bounded by the screen) and the growth from 100 rows.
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
#include <cmath>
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

// The floor: the lists counted with a plain statement per table, and the rows a screen shows
// read and shown in a plain list of the screen's size.
class PlainList {
public:
    PlainList(const std::vector<std::string>& macs, QSize size, int rowsShown) : m_macs(macs), m_rowsShown(rowsShown)
    {
        m_list.setFixedSize(size);
        m_list.setUniformItemSizes(true);
        m_list.show();
        for (std::size_t i = 0; i < m_macs.size(); ++i)
            m_macList += i ? ",?" : "?";
    }
    ~PlainList() { sqlite3_close(m_db); }
    PlainList(const PlainList&) = delete;
    PlainList& operator=(const PlainList&) = delete;

    // The rows both lists hold, or -1 when the database cannot be read.
    int refresh()
    {
        // Opened once the app's store has made the database file.
        if (!m_db && sqlite3_open_v2(TableOperation::databasePath().c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return -1;
        m_list.clear();
        const std::string alarmRows = " from Alarm where reso = '0' and devmac in (" + m_macList + ")";
        const int alarms = count("select count(*)" + alarmRows, true);
        const int messages = count("select count(*) from HelpMsgTbl where user = ?", false);
        fill("select devname, errmsg, reporttime" + alarmRows + " order by rowid limit ?", true, m_rowsShown);
        fill("select msgID, msgContent, datetime from HelpMsgTbl where user = ? order by rowid limit ?", false,
             m_rowsShown - std::min(alarms, m_rowsShown));
        m_list.repaint();
        return alarms + messages;
    }
    int filled() const { return m_list.count(); }

private:
    // Prepares the statement and binds the units' addresses (alarms) or the account (messages).
    sqlite3_stmt* prepare(const std::string& sql, bool alarms)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        if (alarms)
            for (std::size_t i = 0; i < m_macs.size(); ++i)
                sqlite3_bind_text(statement, int(i + 1), m_macs[i].c_str(), -1, SQLITE_STATIC);
        else
            sqlite3_bind_text(statement, 1, kAccount, -1, SQLITE_STATIC);
        return statement;
    }

    int count(const std::string& sql, bool alarms)
    {
        sqlite3_stmt* statement = prepare(sql, alarms);
        const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
        sqlite3_finalize(statement);
        return rows;
    }

    void fill(const std::string& sql, bool alarms, int limit)
    {
        if (limit <= 0)
            return;
        sqlite3_stmt* statement = prepare(sql, alarms);
        sqlite3_bind_int(statement, sqlite3_bind_parameter_count(statement), limit);
        while (sqlite3_step(statement) == SQLITE_ROW)
            m_list.addItem(column(statement, 0) + " " + column(statement, 1) + "\n" + column(statement, 2));
        sqlite3_finalize(statement);
    }

    std::vector<std::string> m_macs;
    std::string m_macList;
    int m_rowsShown;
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
    QCoreApplication::processEvents();
    // As many rows as the table's height shows from its top, part rows included.
    TableView* table = centre->MSGTableView();
    const int rowsShown = int(std::ceil(table->height() / table->rowHeight()));
    PlainList floor(macs, table->size(), rowsShown);

    int alarmsStored = 0;
    int messagesStored = 0;
    std::size_t nextAlarm = 0;
    std::printf("message centre refresh: store reads, table reload and the window's paint, against a plain SQLite read\n"
                "counting both lists and filling and painting a QListWidget with the %d rows a %d x %d screen shows;\n"
                "%d runs each, alternating, medians\n", rowsShown, table->width(), table->height(), kRuns);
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
            if (listed != rows || floor.filled() != std::min(rows, rowsShown)) {
                std::fprintf(stderr, "the plain list counts %d rows and shows %d, not %d and %d\n", listed, floor.filled(),
                             rows, std::min(rows, rowsShown));
                return 1;
            }
        }
        if (table->numberOfRowsInSection(0) != rows) {
            std::fprintf(stderr, "the centre lists %d rows, not %d\n", table->numberOfRowsInSection(0), rows);
            return 1;
        }
        const double refresh = median(refreshes);
        const double plain = median(floors);
        if (first == 0)
            first = refresh;
        std::printf("  %6d rows: centre %10.1f us  plain list %10.1f us  ratio to floor %6.2f  growth from 100 rows %6.2f"
                    "  floor rows %d  cells held %zu (made %zu)\n",
                    rows, refresh, plain, refresh / plain, refresh / first, floor.filled(), table->visibleCells().size(),
                    std::size_t(table->findChildren<TableViewCell*>().size()));
    }
    std::printf("  goals: the 10,000-row refresh at most 3 times the 100-row one and under 100 ms; cells bounded by the screen\n");
    delete centre;
    StorageContext::reset();
    return 0;
}
