/*
 * Decodes one unit report into the attributes or alarms of a unit record. parse_report_dev copies
 * the start of the message into a zeroed 128-byte window, releases the body, and picks the decoder
 * from frame bytes 10 and 11 and from the unit's type. The status decoders read through Data and
 * write through EntryWriter, which bound the two sides, so a short report gives zeros and a short
 * entry list drops the surplus. Both alarm decoders share parseAlarm and differ only in the code
 * prefix.
 */
#include "ReportParser.h"

#include "AttributeCodes.h"
#include "ProtocolTypes.h"
#include "UnitLink.h"
#include "WireBytes.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace unitproto;

namespace {

constexpr size_t kReportWindow = 128;
constexpr size_t kDataOffset = 12;
constexpr uint8_t kClassStatus = 0x6D;
constexpr uint8_t kCommandStatus = 0x01;
constexpr uint8_t kClassAlarm = 0x0F;
constexpr uint8_t kCommandAlarm = 0x5A;
constexpr int kFrameOverhead = 10;  // L counts 10 bytes besides the alarm data
const std::string kOn = "30e002";
const std::string kOff = "30e001";

// Status data read bounded: bytes past the data read as zero.
class Data {
public:
    Data(const uint8_t* data, int length) : m_data(data), m_length(length) {}
    uint8_t at(int i) const { return i >= 0 && i < m_length ? m_data[i] : 0; }
    int8_t signedAt(int i) const { return static_cast<int8_t>(at(i)); }
    // High byte first: 0x01 0x2C reads as 300.
    unsigned u16(int i) const { return (unsigned(at(i)) << 8) | at(i + 1); }
    bool bit(int i, int b) const { return (at(i) >> b) & 1; }

private:
    const uint8_t* m_data;
    int m_length;
};

class EntryWriter {
public:
    EntryWriter(_attr_st* entries, int capacity) : m_entries(entries), m_capacity(capacity) {}
    void add(const std::string& code, const std::string& value)
    {
        // Entries beyond the capacity are dropped silently, so a caller with a small list gets the
        // first codes in the order they are added.
        if (m_count < m_capacity)
            setAttr(m_entries[m_count++], code, value);
    }
    void onOff(const std::string& code, bool on) { add(code, on ? kOn : kOff); }

private:
    _attr_st* m_entries;
    int m_capacity;
    int m_count = 0;
};

// Step 0 gives "321001" and step 8 gives "321009". A step above 8 would make the word longer than
// six characters; the limits passed to stepOrDefault keep it below that.
std::string stepWord(int step)
{
    return "32100" + std::to_string(step + 1);
}

// limit is exclusive: with limit 5 and fallback 0, value 4 gives "321005" and value 5 gives
// "321001".
std::string stepOrDefault(uint8_t value, int limit, int fallbackStep)
{
    return stepWord(value < limit ? value : fallbackStep);
}

// Alarm numbers count from the lowest bit of the last byte backwards. With the two bytes 0x01
// 0x80, bit 7 of the last byte is alarm 8 and bit 0 of the first is alarm 9.
int parseAlarm(const char* prefix, const uint8_t* data, int byteCount, int32_t* alarmCount, _alarm_st* alarms)
{
    if (!data || byteCount < 1 || !alarmCount || !alarms)
        return 1;
    // Clears all 200 records whatever byteCount is, so alarms must point to a full-size array.
    std::memset(alarms, 0, sizeof(_alarm_st) * kRecordAlarmCapacity);
    int count = 0;
    for (int k = 1; k <= byteCount * 8 && count < kRecordAlarmCapacity; ++k) {
        const uint8_t byte = data[byteCount - 1 - (k - 1) / 8];
        if (!((byte >> ((k - 1) % 8)) & 1))
            continue;
        const std::string code = alarmCode(prefix, k);
        // A set bit whose number has no code is skipped and not counted, which keeps the list free
        // of gaps.
        if (code.empty())
            continue;
        std::memcpy(alarms[count].code, code.data(), code.size());
        ++count;
    }
    *alarmCount = count;
    return 0;
}

// Gives only the lowest unit set, looking at the low byte first: low 0x04 is unit 3, and high 0x01
// with low 0 is unit 9.
int reportingIndex(uint8_t high, uint8_t low)
{
    for (int b = 0; b < 8; ++b)
        if ((low >> b) & 1)
            return b + 1;
    for (int b = 0; b < 8; ++b)
        if ((high >> b) & 1)
            return b + 9;
    return 0;
}

}  // namespace

int parse_ac_data_status(const uint8_t* data, int length, int count, _attr_st* entries)
{
    if (!data || length < 1 || !entries || count < 0)
        return 1;
    std::memset(entries, 0, sizeof(_attr_st) * count);
    const Data d(data, length);
    EntryWriter w(entries, count);

    w.onOff("20e001", d.bit(17, 0));
    // The unit sends the temperature less 16, so 10 becomes "26"; set_ac_temp does the reverse.
    w.add("20e002", std::to_string(d.u16(22) + 16));
    w.add("60e003", std::to_string(d.u16(0)));
    const uint8_t wind = d.at(13);
    w.add("20e004", wind == 0 ? "30e0W2" : wind == 1 ? "30e0W3" : wind == 2 ? "30e0W4" : "30e0W6");
    const uint8_t mode = d.at(11);
    // 48 is the 0x30 that modeByte sends for "30e0M8". Values not listed, 0 among them, read as
    // "30e0M1".
    w.add("20e007", mode == 1 ? "30e0M2" : mode == 2 ? "30e0M3" : mode == 3 ? "30e0M4" : mode == 4 ? "30e0M5"
                     : mode == 48 ? "30e0M8" : "30e0M1");
    const uint8_t quality = d.at(2);
    w.add("60e00j", quality == 0 ? "30e0P1" : quality == 1 ? "30e0P2" : quality == 2 ? "30e0P3" : "30e0P4");
    w.add("60e00k", std::to_string(int(d.at(3)) - 31));
    w.add("60e00l", std::to_string(int(d.at(5)) * 100));
    w.onOff("20e005", d.bit(15, 0));
    w.onOff("20e006", d.bit(15, 1));
    // On when either of the two codes above is on; as a command the same code sets both bits.
    w.onOff("20e00f", d.bit(15, 0) || d.bit(15, 1));
    // Read as signed, so 0xFF gives "-1".
    w.add("20e00g", std::to_string(d.signedAt(20)));
    w.add("60e00h", std::to_string(d.signedAt(21)));
    w.onOff("20e00b", d.bit(17, 1));
    w.onOff("20e00c", d.bit(17, 3));
    w.onOff("20e00m", d.bit(17, 4));
    w.onOff("20e00n", d.bit(17, 5));
    w.onOff("20e00e", d.bit(17, 6));
    w.onOff("20e00o", d.bit(16, 7));
    w.onOff("20e00d", d.bit(19, 0));
    w.onOff("20e00q", d.bit(16, 4));
    w.onOff("20e00a", d.bit(17, 2));
    w.onOff("20e00r", d.bit(16, 5));
    w.onOff("20e00s", d.bit(16, 6));
    w.add("60e00t", std::to_string(d.u16(6)));
    return 0;
}

int parse_cl_e_data_status(const uint8_t* data, int length, int count, _attr_st* entries)
{
    if (!data || length < 1 || !entries || count < 0)
        return 1;
    std::memset(entries, 0, sizeof(_attr_st) * count);
    const Data d(data, length);
    EntryWriter w(entries, count);
    // These switches have a separate code for each state and the value repeats it, the form
    // purifierSwitch's callers expect back in a command.
    auto pair = [&w](bool set, const char* whenSet, const char* whenClear) {
        w.add(set ? whenSet : whenClear, set ? whenSet : whenClear);
    };
    auto reading = [](bool set) { return set ? std::string("321002") : std::string("321001"); };

    pair(d.bit(17, 0), "221001", "221002");
    w.add("221003", stepOrDefault(d.at(9), 5, 0));
    pair(d.bit(16, 7), "221005", "221004");
    pair(d.bit(17, 6), "221007", "221006");
    w.add("221008", stepOrDefault(d.at(3), 7, 0));
    w.add("221009", stepOrDefault(d.at(15), 3, 2));
    w.add("22100a", stepOrDefault(d.at(13), 5, 3));
    w.add("22100b", stepOrDefault(d.at(11), 9, 0));
    w.add("621003", std::to_string(d.u16(4)));
    w.add("621004", std::to_string(d.u16(8)));
    w.add("621005", reading(d.bit(17, 2)));
    w.add("621006", reading(d.bit(17, 4)));
    w.add("621007", stepOrDefault(d.at(2), 5, 2));
    w.add("621002", std::to_string(d.signedAt(21)));
    w.add("621008", std::to_string(d.u16(6)));
    return 0;
}

int parse_ac_alarm(const uint8_t* data, int byteCount, int32_t* alarmCount, _alarm_st* alarms)
{
    return parseAlarm("50e0", data, byteCount, alarmCount, alarms);
}

int parse_cl_e_alarm(const uint8_t* data, int byteCount, int32_t* alarmCount, _alarm_st* alarms)
{
    return parseAlarm("5210", data, byteCount, alarmCount, alarms);
}

int parse_report_dev(_dev_st* dev, _report_st* report)
{
    if (!dev || !report)
        return result::badReport;
    // Cleared before any check, so a message that fails does not leave the alarm count of an
    // earlier report.
    dev->alarm_num = 0;
    storeSn(*dev, report->sn);
    dev->report_kind = 0;
    // A report record made from notification bytes may carry only its body.
    const size_t received = report->len > 0 ? std::min(static_cast<size_t>(report->len), report->body.size())
                                            : report->body.size();
    if (received == 0) {
        report->body.clear();
        return result::badReport;
    }
    // The zero fill lets the fixed offsets below be read even when the message is shorter than the
    // window.
    uint8_t frame[kReportWindow] = {};
    std::memcpy(frame, report->body.data(), std::min(received, kReportWindow));
    // The bytes needed are in frame by now; clear alone would keep the memory, hence
    // shrink_to_fit.
    report->body.clear();
    report->body.shrink_to_fit();
    report->len = 0;

    dev->report_index = reportingIndex(frame[7], frame[8]);
    const bool purifier = isPurifierType(dev->type_id, sizeof dev->type_id);
    const uint8_t* data = frame + kDataOffset;
    const int window = static_cast<int>(kReportWindow - kDataOffset);

    if (frame[10] == kClassStatus && frame[11] == kCommandStatus) {
        dev->report_kind = 0;
        // The count is the full capacity, not the number of entries written; the entries the
        // decoder did not fill stay zeroed.
        dev->attr_num = kRecordAttrCapacity;
        const int rc = purifier ? parse_cl_e_data_status(data, window, kRecordAttrCapacity, dev->attrs)
                                : parse_ac_data_status(data, window, kRecordAttrCapacity, dev->attrs);
        return rc == 0 ? result::ok : result::badReport;
    }
    if (frame[10] == kClassAlarm && frame[11] == kCommandAlarm) {
        dev->report_kind = 1;
        // The data length comes from the unit; only the bytes of the window are read.
        int byteCount = static_cast<int8_t>(frame[2]) - kFrameOverhead;
        // A length byte of 26 gives 16 alarm bytes, and 127 gives 117, which is cut to the
        // window's 116. A length of 10 or less leaves no data, and the alarm decoder refuses it.
        if (byteCount > window)
            byteCount = window;
        const int rc = purifier ? parse_cl_e_alarm(data, byteCount, &dev->alarm_num, dev->alarms)
                                : parse_ac_alarm(data, byteCount, &dev->alarm_num, dev->alarms);
        return rc == 0 ? result::ok : result::badReport;
    }
    // Reached only when the frame is neither status nor alarm; a frame that does not match these
    // bytes either is a bad report.
    if (frame[2] == 0x0A && frame[8] == 0x01 && frame[9] == 0x03 && frame[12] == 0x0E)
        return result::refused;
    return result::badReport;
}
