/*
 * Turns the attribute lists units report, pairs of a code and a value, into status objects: one
 * reader for air conditioners and one for purifiers. Both cut each entry to fixed lengths, log it
 * under a readable name and then pick a setter by its code. Values are either a switch word, a
 * number, or a prefix followed by one deciding character. Unknown codes are skipped, and a code
 * that comes twice takes its last usable value. No state is kept between calls, so each result
 * holds only what its own list reported.
 */
#include "AttributeStatusReader.h"

#include "AirPurifierStatus.h"
#include "protocol/ProtocolTypes.h"
#include "Status.h"
#include "protocol/WireBytes.h"
#include "util/Log.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Codes and values are compared only up to these lengths; anything after them in the fields is
// ignored.
constexpr size_t kCodeChars = 6;
constexpr size_t kValueChars = 8;
// The only value that counts as on. For the switches below, any other value, even a malformed one,
// reads as off.
const std::string kOn = "30e002";

// These names serve the log. Having one does not mean the value is stored: 60e00l, for example, is
// named here but has no branch in the status reader.
const std::map<std::string, std::string>& labels()
{
    static const std::map<std::string, std::string> table = {
        {"20e001", "开关机"},
        {"20e002", "温度设置"},
        {"20e004", "风速"},
        {"20e005", "上下扫风"},
        {"20e006", "左右扫风"},
        {"20e007", "模式"},
        {"20e008", "摄氏/华氏切换"},
        {"20e009", "除甲醛功能"},
        {"20e00a", "自清洁功能"},
        {"20e00b", "电加热"},
        {"20e00c", "健康"},
        {"20e00d", "换新风（加氧）"},
        {"20e00e", "加湿"},
        {"20e00f", "全摆（上下左右摆风）"},
        {"20e00g", "湿度设置"},
        {"20e00m", "环温 0.5℃"},
        {"20e00n", "设定 0.5℃"},
        {"20e00o", "锁定"},
        {"20e00q", "感人"},
        {"20e00r", "云适应功能"},
        {"20e00s", "睡眠曲线功能"},
        {"60e003", "当前环境温度"},
        {"60e00h", "当前湿度"},
        {"60e00j", "空气质量"},
        {"60e00k", "外环温"},
        {"60e00l", "功率"},
        {"60e00t", "PM2.5"},
    };
    return table;
}

struct Entry {
    std::string code;
    std::string value;
};

Entry entryAt(const _attr_st& attr)
{
    return {unitproto::fieldText(attr.code).substr(0, kCodeChars), unitproto::fieldText(attr.value).substr(0, kValueChars)};
}

// The character after a value word's five-character prefix ("30e0W", "32100"), or 0 when the
// value does not start with the prefix.
char wordChar(const std::string& value, const char* prefix)
{
    const std::string p(prefix);
    // Requires at least one character beyond the prefix, so indexing at its length stays inside
    // the string. "30e0W3" gives '3', while a bare "30e0W" gives 0.
    return value.size() > p.size() && value.compare(0, p.size(), p) == 0 ? value[p.size()] : '\0';
}

void logEntry(const Entry& e)
{
    Log::debug("%s(%s): %s", AttributeStatusReader::AttributeConvert(e.code).c_str(), e.code.c_str(), e.value.c_str());
}

}  // namespace

// An unknown code comes back unchanged, so the log still shows which one arrived.
std::string AttributeStatusReader::AttributeConvert(const std::string& code)
{
    const auto& table = labels();
    const auto it = table.find(code);
    return it != table.end() ? it->second : code;
}

// Gives nothing for a missing or empty list; otherwise the caller owns a new status. What the list
// does not mention stays as a new Status has it, so a partial report does not carry earlier values
// over.
std::unique_ptr<Status> AttributeStatusReader::getStatusInfoFromData(const _attr_st* entries, int count)
{
    if (!entries || count < 1)
        return nullptr;
    auto status = std::make_unique<Status>();
    for (int i = 0; i < count; ++i) {
        const Entry e = entryAt(entries[i]);
        logEntry(e);
        const bool on = e.value == kOn;
        const std::string& c = e.code;
        if (c == "20e001") {
            status->setPowerMode(on ? 1 : 2);
        } else if (c == "20e002") {
            // atoi gives 0 for text that is not a number, so an unreadable temperature is stored
            // as 0 and not skipped.
            status->setStemp(std::atoi(e.value.c_str()));
        } else if (c == "60e003") {
            status->setTemp(std::atoi(e.value.c_str()));
        } else if (c == "20e004") {
            // Seven reported speeds fold into four stored ones: 1 and 2 become 2, and 4, 5 and 7
            // become 4. An unknown character or a wrong prefix leaves the speed as it was.
            switch (wordChar(e.value, "30e0W")) {
            case '1': case '2': status->setWindSpeed(2); break;
            case '3': status->setWindSpeed(3); break;
            case '4': case '5': case '7': status->setWindSpeed(4); break;
            case '6': status->setWindSpeed(6); break;
            default: break;
            }
        } else if (c == "20e005") {
            // solidBlow holds two switches: bit 0 for up and down, bit 1 for left and right. Each
            // branch touches its own bit, so the order of the entries does not matter. Both on
            // gives 3; turning this one off then leaves 2.
            status->setSolidBlow(on ? status->solidBlow() | 1 : status->solidBlow() & ~1);
        } else if (c == "20e006") {
            status->setSolidBlow(on ? status->solidBlow() | 2 : status->solidBlow() & ~2);
        } else if (c == "20e007") {
            const char m = wordChar(e.value, "30e0M");
            // The stored modes do not simply follow the reported digits: '4' and '5' map to 4 and
            // 3, and '8' maps to 254.
            static const std::map<char, int> modes = {{'1', 0}, {'2', 1}, {'3', 2}, {'4', 4}, {'5', 3},
                                                      {'6', 5}, {'7', 6}, {'8', 254}};
            if (const auto it = modes.find(m); it != modes.end())
                status->setRunMode(it->second);
            else if (m != '\0')
                Log::warn("it should not be here ");
        } else if (c == "20e009") {
            status->setDelOnOff(on);
        } else if (c == "20e00a") {
            status->setCleanOnOff(on);
        } else if (c == "20e00b") {
            status->setHotOnoff(on);
        } else if (c == "20e00c") {
            status->setHealth(on);
        } else if (c == "20e00o") {
            status->setLockOnOff(on);
        } else if (c == "20e00d") {
            status->setO2Onoffl(on);
        } else if (c == "20e00q") {
            status->setRealActOnOff(on);
        } else if (c == "20e00e") {
            status->setSetAdd(on);
        } else if (c == "60e00j") {
            const char q = wordChar(e.value, "30e0P");
            // Maps '1' to '4' onto 0 to 3; other characters leave the quality unset.
            if (q >= '1' && q <= '4')
                status->setAirQuality(q - '1');
        } else if (c == "60e00h") {
            status->setWetstat(std::atoi(e.value.c_str()));
        } else if (c == "60e00t") {
            status->setPmIndex(std::atoi(e.value.c_str()));
        } else if (c == "20e00r") {
            status->setIsCloudValid(on);
        }
    }
    return status;
}

// Purifiers use two forms. In one, a pair of codes stands for the two states and the value must
// repeat the code; in the other, the character after "32100" carries the setting.
std::unique_ptr<AirPurifierStatus> AttributeStatusReader::purifierStatusFromAttrList(const _attr_st* entries, int count)
{
    if (!entries || count < 1)
        return nullptr;
    auto status = std::make_unique<AirPurifierStatus>();
    for (int i = 0; i < count; ++i) {
        const Entry e = entryAt(entries[i]);
        logEntry(e);
        const std::string& c = e.code;
        // Guards the paired codes: 221001 with the value 221001 switches the power mode to 1, but
        // the same code with any other value changes nothing.
        const bool repeats = e.value == c;
        const char d = wordChar(e.value, "32100");
        if (c == "221001" && repeats) {
            status->setPowerMode(1);
        } else if (c == "221002" && repeats) {
            status->setPowerMode(2);
        } else if ((c == "221004" || c == "221005") && repeats) {
            status->setPurifyLock(c == "221005");
        } else if ((c == "221006" || c == "221007") && repeats) {
            status->setPurifyAddWet(c == "221007");
        } else if (c == "221009") {
            if (d == '1' || d == '3')
                status->setPurifyWindSwing(false);
            else if (d == '2')
                status->setPurifyWindSwing(true);
        } else if (c == "22100a") {
            // The stored wind level starts at 0, so '3' is stored as 2.
            if (d >= '1' && d <= '5')
                status->setPurifyWind(d - '1');
        } else if (c == "22100b") {
            // Several reported digits share a stored mode: '2' and '5' both give 1, and '3' and
            // '6' both give 3. The reported digit therefore cannot be recovered from the status.
            static const std::map<char, int> modes = {{'1', 0}, {'2', 1}, {'3', 3}, {'4', 2}, {'5', 1},
                                                      {'6', 3}, {'7', 4}, {'8', 5}, {'9', 6}};
            if (const auto it = modes.find(d); it != modes.end())
                status->setPurifyMode(it->second);
        } else if (c == "621006") {
            if (d == '2')
                status->setPurifyFilterAlert(true);
            else if (d == '1')
                status->setPurifyFilterAlert(false);
        } else if (c == "621007") {
            // Unlike the wind level, the quality keeps the reported numbering, so '3' is stored as
            // 3.
            if (d >= '1' && d <= '5')
                status->setPurifyQuality(d - '0');
        }
    }
    return status;
}
