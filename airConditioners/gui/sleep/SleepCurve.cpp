// The curve model, its text forms and the local copies of the logged-in user.
#include "SleepCurve.h"

#include "network/User.h"
#include "storage/SleepCurveTable.h"
#include "util/Log.h"
#include "util/StringAdditions.h"

#include <cstdio>

namespace {

constexpr int kLastHour = 23;
constexpr int kHalfHour = 30;

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text without copying, so the result is valid only as long as
// that text. Text made up of blanks alone becomes empty.
std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlankOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// Walks the items two at a time. "22:00,26,22:15,25,23:00" gives one point: 22:00 with 26 is kept,
// 22:15 fails the time check, and 23:00 has no temperature.
SleepCurve::Points readPairs(std::string_view data, bool trim)
{
    const auto items = SleepCurve::splitAtCommas(data);
    SleepCurve::Points points;
    // A last time without a temperature is dropped with the pair walk.
    for (std::size_t j = 0; j + 1 < items.size(); j += 2) {
        std::string_view time = items[j];
        std::string_view temperature = items[j + 1];
        if (trim) {
            time = trimBlanks(time);
            temperature = trimBlanks(temperature);
        }
        const auto checked = SleepCurve::ValidateTime(time);
        if (!checked)
            continue;
        // Stores the normalised time, so "6:30" becomes "06:30". The temperature is taken
        // unchecked, even when empty.
        points.emplace_back(*checked, std::string(temperature));
    }
    return points;
}

// The separator stands between time and temperature, while points are always joined by a bare
// comma. With ", " two points read "22:00, 26,23:00, 25".
std::string dataString(const SleepCurve::Points& points, const char* separator)
{
    std::string out;
    for (const auto& point : points) {
        if (!out.empty())
            out += ',';
        out += point.pTime();
        out += separator;
        out += point.pVal();
    }
    return out;
}

}  // namespace

// ---- Model.

SleepCurve::SleepCurve(std::string id)
    : m_id(std::move(id))
{
}

SleepCurve::Ptr SleepCurve::initWithID(const std::string& id)
{
    return std::make_shared<SleepCurve>(id);
}

SleepCurve::Ptr SleepCurve::initWithData(bool, const std::string& id, const std::string& name, Points values,
                                         std::optional<Texts> devmac)
{
    if (values.empty()) {
        Log::warn("param invalid,can init sleepcurve object");
        return nullptr;
    }
    auto curve = std::make_shared<SleepCurve>(id);
    curve->m_name = name;
    curve->m_values = std::move(values);
    curve->m_devmac = std::move(devmac);
    // The id also becomes the custom id here, whereas initWithID leaves the custom id empty.
    curve->m_customID = id;
    return curve;
}

// A curve without points gives "A(-)", and one with a single point repeats its time, as in
// "A(22:00-22:00)".
std::string SleepCurve::titleForNameAndTime() const
{
    const std::string first = m_values.empty() ? std::string() : m_values.front().pTime();
    const std::string last = m_values.empty() ? std::string() : m_values.back().pTime();
    return m_name + "(" + first + "-" + last + ")";
}

// ---- Text forms.

std::optional<std::string> SleepCurve::ValidateTime(std::string_view text)
{
    const auto colon = text.find(':');
    // Exactly one colon is required, so "22:00:00" is rejected.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return std::nullopt;
    const long long hour = StringAdditions::leadingInteger(text.substr(0, colon));
    const long long minute = StringAdditions::leadingInteger(text.substr(colon + 1));
    // The range check comes before the casts to int, so no large number is cut down to a valid
    // hour. It also keeps the result at five characters, which fit the buffer with their end mark.
    if (hour < 0 || hour > kLastHour || (minute != 0 && minute != kHalfHour))
        return std::nullopt;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", static_cast<int>(hour), static_cast<int>(minute));
    return std::string(buffer);
}

std::string SleepCurve::curveDataString(const Points& points)
{
    return dataString(points, ",");
}

std::string SleepCurve::downloadMarkDataString(const Points& points)
{
    return dataString(points, ", ");
}

SleepCurve::Points SleepCurve::pointsFromListData(std::string_view data)
{
    // Trimming lets this reader take the download mark form too: " 26" becomes "26". The select
    // reader would keep that blank.
    return readPairs(data, true);
}

SleepCurve::Points SleepCurve::pointsFromSelectData(std::string_view data)
{
    return readPairs(data, false);
}

std::string SleepCurve::weekString(const std::optional<Texts>& days)
{
    std::string out;
    if (!days)
        return out;
    for (const auto& day : *days)
        out += day + ",";
    // Each day was added with a comma after it, so "1,2," loses the last one. Missing days and an
    // empty list both give an empty string.
    if (!out.empty())
        out.pop_back();
    return out;
}

SleepCurve::Texts SleepCurve::splitAtCommas(std::string_view text)
{
    Texts parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return parts;
        // After a final comma this equals the text's length, which substr still accepts, so
        // "a,,b," gives "a", "", "b" and "".
        start = comma + 1;
    }
}

// ---- Local copies.

bool SleepCurve::saveCurve2Local(const std::optional<std::string>& curveId, const std::string& name,
                                 const std::optional<Points>& data, const std::optional<Texts>& workDays, int type,
                                 const std::string& customId)
{
    if (!curveId || !data) {
        Log::warn("param is invalidate");
        return false;
    }
    if (data->empty()) {
        Log::warn("invalid param for sleepcurve data");
        return false;
    }
    const auto user = User::getLoginUser();
    if (!user) {
        Log::warn("you can't operate sleepcurve because you did not login");
        return false;
    }
    // The row is stored under the user's name, and missing work days are written as an empty
    // string.
    return SleepCurveTable::save2Local(*curveId, name, downloadMarkDataString(*data), type, user->name(),
                                       weekString(workDays), customId);
}

// False also means that nobody is logged in, not only that the curve is absent.
bool SleepCurve::isExistInLocal(const std::string& curveId)
{
    const auto user = User::getLoginUser();
    if (!user) {
        Log::warn("you did not login yet");
        return false;
    }
    return SleepCurveTable::isExistInLocal(curveId, user->name());
}

std::optional<SleepCurve::Texts> SleepCurve::getAllCustomIDDownloadFromShop()
{
    const auto user = User::getLoginUser();
    if (!user) {
        Log::warn("you did not login yet");
        return std::nullopt;
    }
    const auto rows = SleepCurveTable::getAllCurveFromShop(user->name());
    if (!rows)
        return std::nullopt;
    Texts ids;
    // Rows too short to have the custom id column are skipped.
    for (const auto& row : *rows)
        if (row.size() > SleepCurveTable::kCustomIdColumn)
            ids.push_back(row[SleepCurveTable::kCustomIdColumn]);
    if (ids.empty())
        return std::nullopt;
    return ids;
}

// Compares each mark's custom id with the ids in the list and deletes the marks that match none.
// An empty list therefore removes every mark of the user, so pass only a list that was really
// received.
void SleepCurve::cleanDownloadMarks(const List& curves)
{
    const auto customIds = getAllCustomIDDownloadFromShop();
    const auto user = User::getLoginUser();
    if (!customIds || !user)
        return;
    for (const auto& customId : *customIds) {
        bool listed = false;
        // Null entries in the list are tolerated and match nothing.
        for (const auto& curve : curves)
            listed = listed || (curve && curve->ID() == customId);
        if (!listed)
            SleepCurveTable::delCurveFromLocal(customId, user->name());
    }
}

const void* SleepCurve::classObject()
{
    // Only the address matters: it is the same at every call and serves as an identity, so the
    // value is never read here.
    static const char object = 0;
    return &object;
}
