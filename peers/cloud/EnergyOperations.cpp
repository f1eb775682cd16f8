/*
 * Keeps hourly readings per unit and answers consumption lists, a week's use and an air report
 * from them. Readings come in through addReading or seed and are stored under the upper-case MAC
 * and a running hour number, which is the day number times 24 plus the hour. Each request handler
 * turns its dates into such hour numbers, and the totals or averages come from walking the ordered
 * map between two of them. The handlers share one State with the object, and its mutex guards the
 * readings, names and missing measures. Because use sums through the same method as the
 * consumption lists, its result can be compared with what they report.
 */
#include "EnergyOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "SessionUser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace cloudstandin {

namespace {

constexpr const char* kParam = "ERROR_PARAM";
// The report's result element is not named after its request element.
constexpr const char* kReportResult = "get_reportdata_result";
// Written for a report slot in which no reading carries the measure, whereas kNoDataValue goes
// into the middle slot of a measure set by markNoData.
constexpr const char* kGapValue = "9999";
constexpr const char* kNoDataValue = "-9999";
constexpr int kHoursPerDay = 24;
constexpr double kHundredthsPerKwh = 100;

// ---- Civil dates as day numbers (days since 1970-01-01), independent of any time zone.

long long daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, so the leap day falls at the end of a year and the month
    // lengths follow one formula. January and February therefore belong to the year before:
    // 1970-01-01 is handled as month 10 of 1969, day 306 of that year, and comes out as 0.
    year -= month <= 2;
    // An era is 400 years or 146097 days. The adjustment makes the division round down for
    // negative years too, which keeps yearOfEra within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = unsigned((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + (long long)dayOfEra - 719468;
}

// The inverse of daysFromCivil, with the same March-based years and eras; the two must keep the
// same offset of 719468, or stored hours would be printed under other dates.
EnergyOperations::Day civilFromDays(long long days)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    // Taking out the leap days first lets a plain division by 365 find the year; without these
    // terms the last days of a year could slip into the next one.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 were counted in the previous March-based year, so one year is added back for
    // them.
    return {int(yearOfEra + era * 400) + (month <= 2), month, day};
}

long long dayNumber(const EnergyOperations::Day& day)
{
    return daysFromCivil(day.year, day.month, day.day);
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month indexes the table directly, so callers must pass 1 to 12; parseMonth refuses
    // everything else.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Monday 0 .. Sunday 6 (1 January 1970 was a Thursday).
int weekdayIndex(long long days)
{
    // The second remainder keeps days before 1970 in range: day 0 gives 3, Thursday, and day -4
    // gives 6, Sunday, where a single remainder would give -1.
    return int(((days + 3) % 7 + 7) % 7);
}

// ---- Field texts

bool digits(const std::string& text, std::size_t from, std::size_t count, int& value)
{
    // Reads exactly count digits and refuses signs and blanks, which the fixed-width date forms
    // rely on. On failure value may hold a partial number, so callers use it only after a true
    // result.
    if (from + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "yyyy-MM", "yyyy-MM-dd" and "yyyy-MM-dd HH"; the day may run to 31 when asked.
std::optional<EnergyOperations::Day> parseMonth(const std::string& text)
{
    // The day is preset to 1, so a parsed month is also the date on which it begins and can go
    // straight into dayNumber.
    EnergyOperations::Day day{0, 0, 1};
    if (text.size() != 7 || text[4] != '-' || !digits(text, 0, 4, day.year) || !digits(text, 5, 2, day.month)
        || day.month < 1 || day.month > 12)
        return std::nullopt;
    return day;
}

std::optional<EnergyOperations::Day> parseDay(const std::string& text, bool toMonthEnd = false)
{
    if (text.size() != 10 || text[7] != '-')
        return std::nullopt;
    auto day = parseMonth(text.substr(0, 7));
    if (!day || !digits(text, 8, 2, day->day) || day->day < 1)
        return std::nullopt;
    const int last = daysInMonth(day->year, day->month);
    // With toMonthEnd a day past the end of the month is pulled back to its last day, so
    // "2023-02-31" becomes 28 February. Day 32 is refused even then, and without the flag so is 31
    // February.
    if (day->day > last) {
        if (!toMonthEnd || day->day > 31)
            return std::nullopt;
        day->day = last;
    }
    return day;
}

std::optional<long long> parseHour(const std::string& text)
{
    int hour = 0;
    if (text.size() != 13 || text[10] != ' ' || !digits(text, 11, 2, hour) || hour > 23)
        return std::nullopt;
    const auto day = parseDay(text.substr(0, 10));
    if (!day)
        return std::nullopt;
    // Hours are numbered without gaps across days, so a period is a simple range of integers:
    // "1970-01-02 05" is 1 * 24 + 5 = 29.
    return dayNumber(*day) * kHoursPerDay + hour;
}

// The service writes its numbers with "." decimals whatever the locale of the process.
std::string format(double value, int decimals, const char* unit = "")
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr) + unit;
}

std::string dayText(long long days)
{
    const auto day = civilFromDays(days);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> splitMacs(const std::string& text)
{
    std::vector<std::string> macs;
    std::size_t from = 0;
    // The bound includes text.size() because a trailing comma leaves from exactly there, where
    // substr still gives an empty text. Empty parts are dropped, so "a1,,b2," yields "A1" and
    // "B2", while a MAC named twice stays in the list twice.
    while (from <= text.size()) {
        const std::size_t comma = text.find(',', from);
        const std::string mac = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!mac.empty())
            macs.push_back(upper(mac));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return macs;
}

// Weekday names of the week reply, by the request's "language" header.
const char* const* weekdayNames(const std::optional<std::string>& language)
{
    // Each table starts with Monday, in the order of weekdayIndex, and week indexes it from 0 to
    // 6. The arrays are static, so the returned pointer stays valid.
    static const char* const kChinese[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    static const char* const kEnglish[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kItalian[] = {"Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"};
    static const char* const kRussian[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    static const char* const kSpanish[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
    static const char* const kFrench[] = {"Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"};
    // A request without the header gets the English names, and so does one with a code that is not
    // matched below.
    const std::string code = language.value_or("enus");
    if (code == "zhcn")
        return kChinese;
    if (code == "italy")
        return kItalian;
    if (code == "RU")
        return kRussian;
    if (code == "SP")
        return kSpanish;
    if (code == "FR")
        return kFrench;
    return kEnglish;
}

// The SplitMix64 step: a fixed scrambling of 64 bits with no stored state, so equal input gives
// equal output in every run. Changing a constant changes all seeded readings.
std::uint64_t mix(std::uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

double unitRandom(std::uint64_t seed, std::uint64_t salt)
{
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is
    // at least 0 and always below 1, so scaling by 31 and truncating gives 0 to 30.
    return double(mix(seed ^ mix(salt)) >> 11) / double(1ull << 53);
}

}  // namespace

struct EnergyOperations::State {
    // Only a reference is held, and handlers may keep this State alive after EnergyOperations is
    // gone, so the accounts object must outlive them as well.
    const AccountOperations& accounts;
    mutable std::mutex mutex;
    std::map<std::string, std::map<long long, HourReading>> readings;  // MAC -> hour -> reading
    std::map<std::string, std::string> names;
    std::map<std::string, std::vector<Measure>> missing;

    explicit State(const AccountOperations& accountOperations) : accounts(accountOperations) {}

    // Totals of the units over hours [first, last].
    struct Sum {
        // Tells a stored reading with no use apart from no reading at all: the first is listed
        // with zero figures, the second is left out of the reply.
        bool any = false;
        double kwh = 0;
        int minutes = 0;
    };
    // Takes no lock itself, so the caller must hold the mutex. Both ends count, units without
    // readings add nothing, and a MAC that appears twice in macs is added twice.
    Sum sumLocked(const std::vector<std::string>& macs, long long first, long long last) const
    {
        Sum sum;
        for (const auto& mac : macs) {
            const auto unit = readings.find(mac);
            if (unit == readings.end())
                continue;
            for (auto it = unit->second.lower_bound(first); it != unit->second.end() && it->first <= last; ++it) {
                sum.any = true;
                sum.kwh += it->second.kwh;
                sum.minutes += it->second.minutes;
            }
        }
        return sum;
    }

    static StandinField item(const std::string& date, const Sum& sum)
    {
        // Use is written with two decimals and running time in hours with one, so 90 minutes
        // become "1.5".
        return StandinField("item", std::vector<StandinField>{{"date", date},
                                                               {"value", format(sum.kwh, 2)},
                                                               {"time", format(sum.minutes / 60.0, 1)}});
    }

    StandinReply electric(const RecordedRequest& request)
    {
        return withSessionUser(accounts, mutex, request, [&](const std::string&) {
            const auto macs = splitMacs(request.field("mac"));
            const std::string step = request.field("step");
            const std::string start = request.field("start");
            const std::string end = request.field("end");
            if (macs.empty())
                return StandinReply::code(kParam, std::string("no unit"));
            std::vector<StandinField> items;
            if (step == "STEP_HOUR") {
                const auto first = parseHour(start);
                const auto last = parseHour(end);
                if (!first || !last || *first > *last)
                    return StandinReply::code(kParam, std::string("bad period"));
                for (long long hour = *first; hour <= *last; ++hour) {
                    const Sum sum = sumLocked(macs, hour, hour);
                    if (sum.any) {
                        char hourText[4];
                        // Splits the running hour back into date and hour: 29 gives day 1 and hour
                        // 5, printed as "1970-01-02 05".
                        std::snprintf(hourText, sizeof hourText, "%02lld", hour % kHoursPerDay);
                        items.push_back(item(dayText(hour / kHoursPerDay) + " " + hourText, sum));
                    }
                }
            } else if (step == "STEP_DAY") {
                // Both ends may name day 31 of a shorter month, so a client can ask for a whole
                // month without knowing its length.
                const auto first = parseDay(start, true);
                const auto last = parseDay(end, true);
                if (!first || !last || dayNumber(*first) > dayNumber(*last))
                    return StandinReply::code(kParam, std::string("bad period"));
                for (long long day = dayNumber(*first); day <= dayNumber(*last); ++day) {
                    // A day covers 24 hours with both ends included, so day 1 runs from hour 24 to
                    // hour 47; ending at 48 would count the next day's first hour in both days.
                    const Sum sum = sumLocked(macs, day * kHoursPerDay, day * kHoursPerDay + kHoursPerDay - 1);
                    if (sum.any)
                        items.push_back(item(dayText(day), sum));
                }
            } else if (step == "STEP_MONTH") {
                const auto first = parseMonth(start);
                const auto last = parseMonth(end);
                if (!first || !last || dayNumber(*first) > dayNumber(*last))
                    return StandinReply::code(kParam, std::string("bad period"));
                // Both bounds lie on the first of a month, so comparing day numbers compares
                // months, and the end month is included. December steps to January of the
                // following year.
                for (Day month = *first; dayNumber(month) <= dayNumber(*last);
                     month = month.month == 12 ? Day{month.year + 1, 1, 1} : Day{month.year, month.month + 1, 1}) {
                    const long long from = dayNumber(month);
                    // This is the first day of the next month, hence the -1 on the hours below:
                    // January 1970 covers hours 0 to 743.
                    const long long to = from + daysInMonth(month.year, month.month);
                    const Sum sum = sumLocked(macs, from * kHoursPerDay, to * kHoursPerDay - 1);
                    if (sum.any)
                        items.push_back(item(dayText(from).substr(0, 7), sum));
                }
            } else {
                return StandinReply::code(kParam, std::string("bad step"));
            }
            return StandinReply::ok({StandinField("group", std::move(items))});
        });
    }

    StandinReply week(const RecordedRequest& request)
    {
        return withSessionUser(accounts, mutex, request, [&](const std::string&) {
            const auto macs = splitMacs(request.field("mac"));
            const auto date = parseDay(request.field("date"));
            if (macs.empty() || !date)
                return StandinReply::code(kParam, std::string("bad unit or date"));
            // Goes back to the Monday of the week that holds the date, which may lie in another
            // month or year: 1970-01-01, a Thursday, leads to 1969-12-29.
            const long long monday = dayNumber(*date) - weekdayIndex(dayNumber(*date));
            const char* const* names = weekdayNames(request.header("language"));
            std::vector<StandinField> items;
            for (int i = 0; i < 7; ++i) {
                const long long day = monday + i;
                const Sum sum = sumLocked(macs, day * kHoursPerDay, day * kHoursPerDay + kHoursPerDay - 1);
                if (sum.any)
                    items.push_back(item(names[i], sum));
            }
            return StandinReply::ok({StandinField("group", std::move(items))});
        });
    }

    // ---- Air report

    struct Average {
        double total = 0;
        int count = 0;
        void add(const std::optional<double>& value)
        {
            // A reading without the measure changes neither total nor count, so it does not pull
            // the average towards zero.
            if (value) {
                total += *value;
                ++count;
            }
        }
        std::string text() const { return count ? format(total / count, 1) : std::string(kGapValue); }
    };

    // One slot of a report: its time text and the hours it averages.
    struct ReportSlot {
        std::string time;
        long long firstHour;
        long long lastHour;
    };

    // Builds the time axis of a report: two-hour slots for kind 1, the days from Monday to Sunday
    // for kind 2, the days of the month otherwise. The slots follow each other without gap or
    // overlap, so report counts each hour of use once per listed MAC.
    static std::vector<ReportSlot> reportSlots(int kind, const Day& date)
    {
        std::vector<ReportSlot> slots;
        const long long day = dayNumber(date);
        if (kind == 1) {
            // A slot is named after the hour at which it ends: "2" averages hours 0 and 1, and
            // "24" averages hours 22 and 23.
            for (int hour = 2; hour <= kHoursPerDay; hour += 2)
                slots.push_back({std::to_string(hour), day * kHoursPerDay + hour - 2, day * kHoursPerDay + hour - 1});
        } else if (kind == 2) {
            static const char* const kNames[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
            const long long monday = day - weekdayIndex(day);
            for (int i = 0; i < 7; ++i)
                slots.push_back({kNames[i], (monday + i) * kHoursPerDay, (monday + i) * kHoursPerDay + kHoursPerDay - 1});
        } else {
            const long long first = daysFromCivil(date.year, date.month, 1);
            // Days of the month are labelled from 0, so the first is "0" and a month of 30 days
            // ends with "29".
            for (int i = 0; i < daysInMonth(date.year, date.month); ++i)
                slots.push_back({std::to_string(i), (first + i) * kHoursPerDay, (first + i) * kHoursPerDay + kHoursPerDay - 1});
        }
        return slots;
    }

    StandinField series(const char* list, const char* point, const char* valueName,
                        const std::vector<std::pair<std::string, std::string>>& points, bool noData) const
    {
        std::vector<StandinField> elements;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // With noData only the middle point is replaced and the others keep their averages:
            // index 6 of the 12 day slots, or index 3, Thursday, of a week.
            const std::string& value = noData && i == points.size() / 2 ? std::string(kNoDataValue) : points[i].second;
            elements.emplace_back(point, std::vector<StandinField>{{"time", points[i].first}, {valueName, value}});
        }
        return StandinField(list, std::move(elements));
    }

    bool lacks(const std::string& mac, Measure measure) const
    {
        const auto found = missing.find(mac);
        return found != missing.end() && std::find(found->second.begin(), found->second.end(), measure) != found->second.end();
    }

    StandinReply report(const RecordedRequest& request)
    {
        StandinReply reply = withSessionUser(accounts, mutex, request, [&](const std::string&) {
            const auto macs = splitMacs(request.field("mac"));
            const auto date = parseDay(request.field("searchtime"));
            const std::string flag = request.field("timeflag");
            if (macs.empty() || !date || (flag != "1" && flag != "2" && flag != "3"))
                return StandinReply::code(kParam, std::string("bad unit, day or kind"));
            // The flag was checked to be "1", "2" or "3" above, so the conversion cannot throw.
            const auto slots = reportSlots(std::stoi(flag), *date);
            Average allTemperature;
            Average allPm;
            std::vector<StandinField> units;
            for (const std::string& mac : macs) {
                const auto unitReadings = readings.find(mac);
                // A unit is reported when it has readings or a name. A named unit without readings
                // gets gap values in its slots, while a MAC known to neither map is passed over
                // without an error.
                if (unitReadings == readings.end() && !names.count(mac))
                    continue;
                std::vector<std::pair<std::string, std::string>> temperatures, humidities, pms;
                double kwh = 0;
                int minutes = 0;
                for (const ReportSlot& slot : slots) {
                    Average temperature, humidity, pm;
                    if (unitReadings != readings.end())
                        for (auto it = unitReadings->second.lower_bound(slot.firstHour);
                             it != unitReadings->second.end() && it->first <= slot.lastHour; ++it) {
                            temperature.add(it->second.temperature);
                            humidity.add(it->second.humidity);
                            pm.add(it->second.pm25);
                            // The overall averages collect single readings rather than slot
                            // averages, so a slot with many readings weighs more in the score than
                            // one with few.
                            allTemperature.add(it->second.temperature);
                            allPm.add(it->second.pm25);
                            kwh += it->second.kwh;
                            minutes += it->second.minutes;
                        }
                    temperatures.emplace_back(slot.time, temperature.text());
                    humidities.emplace_back(slot.time, humidity.text());
                    pms.emplace_back(slot.time, pm.text());
                }
                const auto name = names.find(mac);
                units.push_back(StandinField(
                    "dev_healthdate_info",
                    std::vector<StandinField>{
                        {"mac", mac},
                        {"devName", name == names.end() ? std::string() : name->second},
                        {"usedtime", format(minutes / 60.0, 1, "小时")},
                        {"electric", format(kwh, 2, "度")},
                        series("avgtemp_indoor_info_list", "avgtemp_indoor_info", "temp", temperatures,
                               lacks(mac, Measure::Temperature)),
                        series("avghum_indoor_info_list", "avghum_indoor_info", "hum", humidities,
                               lacks(mac, Measure::Humidity)),
                        series("pmavg_indoor_info_list", "pmavg_indoor_info", "pmvalue", pms, lacks(mac, Measure::Pm25)),
                    }));
            }
            // A score out of 100: clean air near 24 degrees scores high.
            int score = 0;
            if (allPm.count || allTemperature.count) {
                // A measure that nobody recorded takes a value that costs no points, 0 for pm and
                // 24 for temperature. With pm 50 and 26 degrees the score is 100 - 20 - 6 = 74;
                // with neither measure it stays 0.
                const double pm = allPm.count ? allPm.total / allPm.count : 0;
                const double temperature = allTemperature.count ? allTemperature.total / allTemperature.count : 24;
                score = int(std::lround(std::clamp(100 - pm * 0.4 - std::abs(temperature - 24) * 3, 0.0, 100.0)));
            }
            // Runs from the day of the first slot to the day of the last, so a report of kind 1
            // names the same day on both sides of "~".
            const std::string period = slots.empty() ? std::string()
                                                     : dayText(slots.front().firstHour / kHoursPerDay) + "~"
                                                           + dayText(slots.back().lastHour / kHoursPerDay);
            return StandinReply::ok({{"pmMark", std::to_string(score)},
                                     {"searchPeriod", period},
                                     {"timeType", flag},
                                     StandinField("dev_healthdate_list", std::move(units))});
        });
        // Set after withSessionUser has returned, so refusals carry the same element name as
        // successful answers.
        reply.inElement(kReportResult);
        return reply;
    }
};

EnergyOperations::EnergyOperations(CloudStandin& standin, const AccountOperations& accounts)
    : m_standin(standin), m_state(std::make_shared<State>(accounts))
{
    // The handlers capture this copy of the pointer instead of the object, so a call that overlaps
    // destruction still finds its readings and mutex.
    auto state = m_state;
    standin.addOperation(kElectricPath, [state](const RecordedRequest& r) { return state->electric(r); });
    standin.addOperation(kWeekPath, [state](const RecordedRequest& r) { return state->week(r); });
    standin.addOperation(kReportPath, [state](const RecordedRequest& r) { return state->report(r); });
}

EnergyOperations::~EnergyOperations()
{
    // These must be the paths registered in the constructor; an operation added there needs its
    // path here too.
    for (const char* path : {kElectricPath, kWeekPath, kReportPath})
        m_standin.removeOperation(path);
}

void EnergyOperations::setUnitName(const std::string& mac, const std::string& name)
{
    std::lock_guard lock(m_state->mutex);
    m_state->names[upper(mac)] = name;
}

void EnergyOperations::addReading(const std::string& mac, Day day, int hour, HourReading reading)
{
    std::lock_guard lock(m_state->mutex);
    // A second reading for the same hour replaces the first. The hour is added unchecked, so
    // callers should keep it within 0 to 23 for the reading to land on the given day.
    m_state->readings[upper(mac)][dayNumber(day) * kHoursPerDay + hour] = reading;
}

void EnergyOperations::markNoData(const std::string& mac, Measure measure)
{
    std::lock_guard lock(m_state->mutex);
    // Marking a measure twice does no harm, since lacks only looks for its presence.
    m_state->missing[upper(mac)].push_back(measure);
}

// Fills the hours from midnight of the first day up to lastHour of lastDay, where days includes
// lastDay itself: 1 covers that day alone, 2 starts the day before. The draws depend only on the
// MAC and the hour number, so seeding again, even over another period, gives an hour the same
// reading.
void EnergyOperations::seed(const std::string& mac, Day lastDay, int lastHour, int days)
{
    const std::string key = upper(mac);
    std::uint64_t unitSeed = 0;
    // Chaining each character through mix makes the seed depend on their order too, and using the
    // upper-case key gives both spellings of a MAC the same readings.
    for (char c : key)
        unitSeed = mix(unitSeed ^ std::uint64_t(static_cast<unsigned char>(c)));
    const long long last = dayNumber(lastDay) * kHoursPerDay + lastHour;
    const long long first = (dayNumber(lastDay) - days + 1) * kHoursPerDay;
    std::lock_guard lock(m_state->mutex);
    auto& unit = m_state->readings[key];
    for (long long hour = first; hour <= last; ++hour) {
        const int hourOfDay = int(hour % kHoursPerDay);
        // Mostly nights and afternoons, more often in summer and winter.
        const Day day = civilFromDays(hour / kHoursPerDay);
        const bool season = day.month >= 6 && day.month <= 9;
        // From June to September the chance is 0.85 for hours 0 to 6 and 13 to 23, in other months
        // 0.55; hours 7 to 12 have 0.2 all year.
        const double chance = (hourOfDay < 7 || hourOfDay >= 13) ? (season ? 0.85 : 0.55) : 0.2;
        HourReading reading;
        // Each draw of an hour uses a different salt, so its values do not move together. Reusing
        // one would tie, for example, the running time to the power.
        if (unitRandom(unitSeed, std::uint64_t(hour) * 4) < chance) {
            // Gives 30 to 60 whole minutes, as the product truncates to 0 to 30.
            reading.minutes = 30 + int(unitRandom(unitSeed, std::uint64_t(hour) * 4 + 1) * 31);
            // A meter counts whole hundredths of a kilowatt-hour: every total of hours, days or
            // months is then the sum of the figures the service gives for its parts.
            const double rate = 0.2 + unitRandom(unitSeed, std::uint64_t(hour) * 4 + 2) * 1.1;
            // The rate lies between 0.2 and 1.3 kW. At 0.5 kW for 40 minutes the use of 0.3333 is
            // stored as 0.33.
            reading.kwh = std::round(rate * reading.minutes / 60.0 * kHundredthsPerKwh) / kHundredthsPerKwh;
            reading.temperature = std::round(10 * (22 + 5 * unitRandom(unitSeed, std::uint64_t(hour) * 4 + 3))) / 10;
            reading.humidity = std::round(40 + 30 * unitRandom(unitSeed, std::uint64_t(hour) * 8 + 5));
            reading.pm25 = std::round(15 + 120 * unitRandom(unitSeed, std::uint64_t(hour) * 8 + 7));
        }
        // Hours without use are stored as well, so they count as recorded in the lists. An earlier
        // reading for the hour is overwritten.
        unit[hour] = reading;
    }
}

// Both the first and the last hour count, and the MACs may be in either case. Without readings in
// the period the result is 0.
double EnergyOperations::use(const std::vector<std::string>& macs, Day from, int fromHour, Day to, int toHour) const
{
    std::vector<std::string> keys;
    for (const auto& mac : macs)
        keys.push_back(upper(mac));
    std::lock_guard lock(m_state->mutex);
    return m_state->sumLocked(keys, dayNumber(from) * kHoursPerDay + fromHour, dayNumber(to) * kHoursPerDay + toHour).kwh;
}

}  // namespace cloudstandin
