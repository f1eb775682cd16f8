/*
 * Builds the serial frames that command air conditioners and purifiers. The set_* builders for one
 * command write a plain frame through writeFrame; the get_*_exeoper_buf functions pick a builder
 * from a code and value text, and the *_group_cmd functions merge many entries into one 37-byte
 * all-settings frame. Each of these paths then ends in finishAcFrame, which puts in the unit mask,
 * or in pack_frame, which escapes the whole body. Builders return the frame length or 1 when they
 * refuse, while the functions taking code texts return 0 or 1 and give the length through len.
 */
#include "SerialFrames.h"

#include "ProtocolTypes.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr uint8_t kStart = 0xFF;
constexpr uint8_t kEscape = 0x55;
constexpr uint8_t kFrameType = 0x01;
constexpr uint8_t kClassSwitch = 0x4D;   // 'M': switching and step commands, all-settings
constexpr uint8_t kClassValue = 0x5D;    // ']': value commands
constexpr uint8_t kCommandAllSettings = 0x5F;
constexpr int kShortFrame = 13;
constexpr int kValueFrame = 15;
constexpr int kAllSettingsFrame = 37;
// Doubles as the builders' refusal and the other functions' error code. It cannot be mistaken for
// a frame length, because those are 13 or 15.
constexpr int kRefused = 1;
constexpr int kMaskHigh = 7;
constexpr int kMaskLow = 8;
constexpr int kTempOffset = 16;
constexpr int kHumidityMin = 30;
constexpr int kHumidityMax = 90;

constexpr std::string_view kOn = "30e002";
constexpr std::string_view kOff = "30e001";

// Offsets of the all-settings frames.
constexpr int kAcMode = 23, kAcWind = 25, kAcSwing = 27, kAcFlags16 = 28, kAcFlags17 = 29, kAcFresh = 31,
              kAcHumidity = 32, kAcTemp = 35;
// Each offset is the setting's place in the status data plus the 12 bytes before it: the mode is
// data byte 11 in a report and frame byte 23 here. ReportParser.cpp has to agree with these.
constexpr int kClFragrance = 15, kClTimer = 21, kClMode = 23, kClWind = 25, kClGuide = 27, kClLock = 28,
              kClFlags = 29;

// Sum of the bytes from from up to but not including to, modulo 256.
uint8_t checksum(const uint8_t* from, const uint8_t* to)
{
    uint8_t sum = 0;
    for (const uint8_t* p = from; p < to; ++p)
        sum = static_cast<uint8_t>(sum + *p);
    return sum;
}

// Writes the common head and, for a value frame, the two value bytes; returns the length.
int writeFrame(uint8_t* buf, uint8_t cls, uint8_t command, bool hasValue, uint16_t value)
{
    if (!buf)
        return kRefused;
    // Twelve head bytes and the checksum make 13; a value adds two more.
    const int length = hasValue ? kValueFrame : kShortFrame;
    std::memset(buf, 0, length);
    buf[0] = kStart;
    buf[1] = kStart;
    // The length byte counts itself and all that follows except the checksum: 10 for a short
    // frame, 12 for a value frame. pack_frame relies on this.
    buf[2] = static_cast<uint8_t>(length - 3);
    // Addresses unit 1. Purifier frames keep it, while finishAcFrame replaces it with the mask
    // from the index text.
    buf[kMaskLow] = 0x01;
    buf[9] = kFrameType;
    buf[10] = cls;
    buf[11] = command;
    if (hasValue) {
        buf[12] = static_cast<uint8_t>(value >> 8);
        buf[13] = static_cast<uint8_t>(value);
    }
    // The two start bytes are left out. Switching on gives 0x0A + 0x01 + 0x01 + 0x4D + 0x02 =
    // 0x5B.
    buf[length - 1] = checksum(buf + 2, buf + length - 1);
    return length;
}

int onOffFrame(uint8_t* buf, int on, uint8_t onCommand, uint8_t offCommand)
{
    return writeFrame(buf, kClassSwitch, on ? onCommand : offCommand, false, 0);
}

int stepFrame(uint8_t* buf, uint8_t cls, uint8_t command, int step, int maxStep, int fallback)
{
    // A step out of range is replaced, not refused, so a direct call still yields a frame. The
    // text paths check the range with stepOf before they get here.
    if (step < 0 || step > maxStep)
        step = fallback;
    return writeFrame(buf, cls, command, true, static_cast<uint16_t>(step));
}

// "30e002" on, "30e001" off, -1 for anything else.
int onOffValue(std::string_view value)
{
    if (value == kOn)
        return 1;
    if (value == kOff)
        return 0;
    return -1;
}

// The reverse of the wind words in parse_ac_data_status; -1 makes the callers refuse the command.
int windByte(std::string_view value)
{
    if (value == "30e0W2") return 0;
    if (value == "30e0W3") return 1;
    if (value == "30e0W4") return 2;
    if (value == "30e0W6") return 3;
    return -1;
}

int modeByte(std::string_view value)
{
    // "30e0M1" to "30e0M5" give 0 to 4 and "30e0M8" gives 0x30; the words between them, such as
    // "30e0M6", are refused.
    if (value.size() == 6 && value.substr(0, 5) == "30e0M") {
        const char c = value[5];
        if (c >= '1' && c <= '5')
            return c - '1';
        if (c == '8')
            return 0x30;
    }
    return -1;
}

// Step of a purifier step word "321001".."321009" (steps 0..8) within 0..maxStep, else -1.
int stepOf(std::string_view value, int maxStep)
{
    if (value.size() != 6 || value.substr(0, 5) != "32100")
        return -1;
    const char c = value[5];
    if (c < '1' || c > '9')
        return -1;
    // "321005" is step 4: accepted with maxStep 4, refused with maxStep 2.
    const int step = c - '1';
    return step <= maxStep ? step : -1;
}

// The bounded length is needed because a text that fills its field has no terminating zero. A null
// text gives an empty view, and the view points into the caller's memory.
std::string_view field(const char* text, size_t size)
{
    return text ? std::string_view(text, strnlen(text, size)) : std::string_view();
}

// Applies the mask of the index text to an unescaped frame, escapes the mask bytes and
// writes the checksum. Returns the final length.
int finishAcFrame(const uint8_t* frame, int length, uint8_t* out, const char* index)
{
    // Works on a copy since the mask bytes change. out needs up to two bytes more than length, for
    // the escapes.
    uint8_t staged[unitproto::kFrameBufferSize];
    std::memcpy(staged, frame, length);
    // Overwrites the default mask: with a null index, or one without "END", both bytes become 0.
    parse_index_mask(index, &staged[kMaskHigh], &staged[kMaskLow]);
    int n = 0;
    for (int i = 0; i < length - 1; ++i) {
        out[n++] = staged[i];
        // A mask byte is 0xFF when all eight of its units are chosen, and would look like a start
        // byte without the escape after it. Inserting it moves the later bytes up by one.
        if ((i == kMaskHigh || i == kMaskLow) && staged[i] == kStart)
            out[n++] = kEscape;
    }
    // Taken over the bytes as sent, escapes included, so it has to come after the loop.
    out[n] = checksum(out + 2, out + n);
    return n + 1;
}

// Purifier step codes: the single frame's builder, highest step, all-settings offset.
struct StepCode {
    std::string_view code;
    int (*build)(uint8_t* buf, int step);
    // Equal to the limit in the builder itself, so a step that passes stepOf is never swapped for
    // the builder's fallback.
    int maxStep;
    // Counted from the start of the unescaped frame.
    int allSettingsOffset;
};
constexpr StepCode kPurifierSteps[] = {
    {"221003", set_cl_e_time_turn_off, 4, kClTimer},
    {"221008", set_cl_e_fragrance, 6, kClFragrance},
    {"221009", set_cl_e_guide, 2, kClGuide},
    {"22100a", set_cl_e_wind, 4, kClWind},
    {"22100b", set_cl_e_mode, 8, kClMode},
};

const StepCode* purifierStep(std::string_view code)
{
    for (const StepCode& s : kPurifierSteps)
        if (s.code == code)
            return &s;
    return nullptr;
}

// Purifier switch codes whose value repeats the code: the single frame's builder, called with
// set, and the all-settings byte and bit that set sets or clears.
struct SwitchCode {
    std::string_view code;
    int (*build)(uint8_t* buf, int on);
    int offset;
    uint8_t bit;
    // The code itself carries the direction: "221005" sets the lock bit and "221004" clears it.
    // The value adds nothing beyond repeating the code.
    bool set;
};
constexpr SwitchCode kPurifierSwitches[] = {
    {"221001", set_cl_e_turn_on_off, kClFlags, 0x01, true}, {"221002", set_cl_e_turn_on_off, kClFlags, 0x01, false},
    {"221004", set_cl_e_child_lock, kClLock, 0x80, false},  {"221005", set_cl_e_child_lock, kClLock, 0x80, true},
    {"221006", set_cl_e_hum_on_off, kClFlags, 0x40, false}, {"221007", set_cl_e_hum_on_off, kClFlags, 0x40, true},
};

const SwitchCode* purifierSwitch(std::string_view code)
{
    for (const SwitchCode& s : kPurifierSwitches)
        if (s.code == code)
            return &s;
    return nullptr;
}

// Air-conditioner on/off codes of the all-settings frame: byte and bit.
struct FlagCode {
    std::string_view code;
    int offset;
    // May cover more than one bit: "20e00f" has 0x03, the bits of "20e005" and "20e006" together.
    uint8_t bits;
};
constexpr FlagCode kAcFlags[] = {
    {"20e001", kAcFlags17, 0x01}, {"20e00b", kAcFlags17, 0x02}, {"20e00a", kAcFlags17, 0x04},
    {"20e00c", kAcFlags17, 0x08}, {"20e00e", kAcFlags17, 0x40}, {"20e00q", kAcFlags16, 0x10},
    {"20e00r", kAcFlags16, 0x20}, {"20e00s", kAcFlags16, 0x40}, {"20e00o", kAcFlags16, 0x80},
    {"20e005", kAcSwing, 0x01},   {"20e006", kAcSwing, 0x02},   {"20e00f", kAcSwing, 0x03},
    {"20e00d", kAcFresh, 0x01},
};

// Settings that no entry names stay 0 and are sent that way, so a group command states the whole
// setup, not just changes.
void startAllSettings(uint8_t* frame)
{
    std::memset(frame, 0, kAllSettingsFrame);
    frame[0] = kStart;
    frame[1] = kStart;
    frame[2] = kAllSettingsFrame - 3;
    frame[kMaskLow] = 0x01;
    frame[9] = kFrameType;
    frame[10] = kClassSwitch;
    frame[11] = kCommandAllSettings;
}

}  // namespace

int set_ac_turn_on_off(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x02, 0x03); }
int set_ac_temp(uint8_t* buf, int temp)
{
    // 26 degrees is sent as 10, the offset that parse_ac_data_status adds back.
    return writeFrame(buf, kClassValue, 0x01, true, static_cast<uint8_t>(temp - kTempOffset));
}
int set_ac_wind(uint8_t* buf, int wind)
{
    if (wind < 0 || wind > 3)
        return kRefused;
    return writeFrame(buf, kClassValue, 0x07, true, static_cast<uint16_t>(wind));
}
int set_ac_mode(uint8_t* buf, int mode)
{
    // 0x30 stands apart from the run 0..4 and needs its own test.
    if (!((mode >= 0 && mode <= 4) || mode == 0x30))
        return kRefused;
    return writeFrame(buf, kClassValue, 0x08, true, static_cast<uint16_t>(mode));
}
int set_ac_solid_wind(uint8_t* buf, int axis, int on)
{
    // The axis is added to the command byte, giving 0x22, 0x23 or 0x24. The on/off state travels
    // as the value, unlike the switches with two command bytes.
    if (axis < 0 || axis > 2)
        return kRefused;
    return writeFrame(buf, kClassSwitch, static_cast<uint8_t>(0x22 + axis), true, on ? 1 : 0);
}
// There is no off command, so off is refused.
int set_ac_auto_clean(uint8_t* buf, int on) { return on ? writeFrame(buf, kClassSwitch, 0x26, false, 0) : kRefused; }
int set_ac_elec_hot(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x05, 0x04); }
int set_ac_health(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x09, 0x08); }
int set_ac_new_wind(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x1F, 0x1E); }
int set_ac_wet_addition(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x1D, 0x1C); }
int set_ac_elec_lock(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x19, 0x18); }
int set_ac_real_act(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x27, 0x28); }

int set_cl_e_turn_on_off(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x02, 0x03); }
int set_cl_e_child_lock(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x06, 0x05); }
int set_cl_e_hum_on_off(uint8_t* buf, int on) { return onOffFrame(buf, on, 0x08, 0x07); }
int set_cl_e_time_turn_off(uint8_t* buf, int step) { return stepFrame(buf, kClassSwitch, 0x04, step, 4, 0); }
int set_cl_e_fragrance(uint8_t* buf, int step) { return stepFrame(buf, kClassSwitch, 0x0B, step, 6, 0); }
int set_cl_e_guide(uint8_t* buf, int step) { return stepFrame(buf, kClassSwitch, 0x0E, step, 2, 2); }
int set_cl_e_wind(uint8_t* buf, int step) { return stepFrame(buf, kClassValue, 0x07, step, 4, 4); }
int set_cl_e_mode(uint8_t* buf, int step) { return stepFrame(buf, kClassValue, 0x08, step, 8, 0); }

// Turns one code and value into a finished air-conditioner frame. buf and len are written only on
// success. valueText may be null, which reads as an empty value.
int get_ac_exeoper_buf(const char* codeText, const char* valueText, uint8_t* buf, int* len, const char* index)
{
    if (!codeText || !buf || !len)
        return kRefused;
    const std::string_view code = field(codeText, sizeof(_attr_st::code));
    const std::string_view value = field(valueText, sizeof(_attr_st::value));
    const int onOff = onOffValue(value);
    uint8_t frame[unitproto::kFrameBufferSize];
    // Starts as refused, so an unknown code or a value that does not fit falls through to the
    // check after the branches.
    int length = kRefused;

    struct OnOffBuilder {
        std::string_view code;
        int (*build)(uint8_t*, int);
    };
    static constexpr OnOffBuilder kOnOffBuilders[] = {
        {"20e001", set_ac_turn_on_off}, {"20e00a", set_ac_auto_clean}, {"20e00b", set_ac_elec_hot},
        {"20e00c", set_ac_health},      {"20e00d", set_ac_new_wind},   {"20e00e", set_ac_wet_addition},
        {"20e00o", set_ac_elec_lock},   {"20e00q", set_ac_real_act},
    };

    if (code == "20e002") {
        // The view may lack a terminating zero, which atoi needs, hence the string copy.
        length = set_ac_temp(frame, std::atoi(std::string(value).c_str()));
    } else if (code == "20e004") {
        const int wind = windByte(value);
        if (wind >= 0)
            length = set_ac_wind(frame, wind);
    } else if (code == "20e007") {
        const int mode = modeByte(value);
        if (mode >= 0)
            length = set_ac_mode(frame, mode);
    } else if (code == "20e005" || code == "20e006" || code == "20e00f") {
        const int axis = code == "20e005" ? 0 : code == "20e006" ? 1 : 2;
        if (onOff >= 0)
            length = set_ac_solid_wind(frame, axis, onOff);
    } else {
        for (const OnOffBuilder& b : kOnOffBuilders)
            if (b.code == code && onOff >= 0)
                length = b.build(frame, onOff);
    }
    if (length == kRefused)
        return kRefused;
    *len = finishAcFrame(frame, length, buf, index);
    return 0;
}

// The purifier counterpart takes no index text, so its frame keeps the default mask. buf must have
// room for 128 bytes, the size given to pack_frame.
int get_cl_e_exeoper_buf(const char* codeText, const char* valueText, uint8_t* buf, int* len)
{
    if (!codeText || !buf || !len)
        return kRefused;
    const std::string_view code = field(codeText, sizeof(_attr_st::code));
    const std::string_view value = field(valueText, sizeof(_attr_st::value));
    uint8_t frame[unitproto::kFrameBufferSize];
    int length = kRefused;
    if (const SwitchCode* s = purifierSwitch(code)) {
        // A single switch command with another value is refused, whereas set_cl_e_group_cmd skips
        // such an entry and goes on.
        if (value != code)
            return kRefused;
        length = s->build(frame, s->set ? 1 : 0);
    } else if (const StepCode* s = purifierStep(code)) {
        const int step = stepOf(value, s->maxStep);
        if (step < 0)
            return kRefused;
        length = s->build(frame, step);
    }
    if (length == kRefused)
        return kRefused;
    const int packed = pack_frame(frame, buf, unitproto::kFrameBufferSize);
    if (packed <= 0)
        return kRefused;
    *len = packed;
    return 0;
}

// Applies the entries in order to one frame, so a later entry overrides an earlier one on the same
// bits: "20e00f" on and then "20e005" off leaves only the bit of "20e006". One bad entry refuses
// the whole group before buf or len is touched.
int set_ac_group_cmd(const _attr_st* entries, int count, uint8_t* buf, int* len, const char* index)
{
    if (!entries || count < 1 || !buf || !len)
        return kRefused;
    uint8_t frame[unitproto::kFrameBufferSize];
    startAllSettings(frame);
    for (int i = 0; i < count; ++i) {
        const std::string_view code = field(entries[i].code, sizeof entries[i].code);
        const std::string_view value = field(entries[i].value, sizeof entries[i].value);
        if (code == "20e002") {
            frame[kAcTemp] = static_cast<uint8_t>(std::atoi(std::string(value).c_str()) - kTempOffset);
            continue;
        }
        if (code == "20e004") {
            const int wind = windByte(value);
            if (wind < 0)
                return kRefused;
            frame[kAcWind] = static_cast<uint8_t>(wind);
            continue;
        }
        if (code == "20e007") {
            const int mode = modeByte(value);
            if (mode < 0)
                return kRefused;
            frame[kAcMode] = static_cast<uint8_t>(mode);
            continue;
        }
        if (code == "20e00g") {
            char* end = nullptr;
            const std::string text(value);
            const long humidity = std::strtol(text.c_str(), &end, 10);
            // The whole text has to be a number from 30 to 90: "45" passes, while "45x", an empty
            // text and "91" are refused.
            if (text.empty() || *end != '\0' || humidity < kHumidityMin || humidity > kHumidityMax)
                return kRefused;
            frame[kAcHumidity] = static_cast<uint8_t>(humidity);
            continue;
        }
        const FlagCode* flag = nullptr;
        for (const FlagCode& f : kAcFlags)
            if (f.code == code)
                flag = &f;
        const int onOff = onOffValue(value);
        if (!flag || onOff < 0)
            return kRefused;
        // Only the code's own bits change, because several switches share a byte.
        if (onOff)
            frame[flag->offset] |= flag->bits;
        else
            frame[flag->offset] &= static_cast<uint8_t>(~flag->bits);
    }
    *len = finishAcFrame(frame, kAllSettingsFrame, buf, index);
    return 0;
}

int set_cl_e_group_cmd(const _attr_st* entries, int count, uint8_t* buf, int* len)
{
    if (!entries || count < 1 || !buf || !len)
        return kRefused;
    uint8_t frame[unitproto::kFrameBufferSize];
    startAllSettings(frame);
    for (int i = 0; i < count; ++i) {
        const std::string_view code = field(entries[i].code, sizeof entries[i].code);
        const std::string_view value = field(entries[i].value, sizeof entries[i].value);
        // Must keep the same codes as the single-command path; both use the two tables, so a new
        // code is added there once.
        if (const SwitchCode* s = purifierSwitch(code)) {
            if (value != code)
                continue;  // a switch whose value does not repeat its code is left out
            if (s->set)
                frame[s->offset] |= s->bit;
            else
                frame[s->offset] &= static_cast<uint8_t>(~s->bit);
        } else if (const StepCode* s = purifierStep(code)) {
            const int step = stepOf(value, s->maxStep);
            if (step < 0)
                return kRefused;
            frame[s->allSettingsOffset] = static_cast<uint8_t>(step);
        } else {
            // An unknown code ends the whole group, unlike the switch entry skipped above.
            return kRefused;
        }
    }
    const int packed = pack_frame(frame, buf, unitproto::kFrameBufferSize);
    if (packed <= 0)
        return kRefused;
    *len = packed;
    return 0;
}

// Reads a list such as "1,3,END". Units 1..8 are bits 0..7 of byte7's neighbour byte8, and units
// 9..16 are bits 0..7 of byte7: "1,3,END" gives byte8 0x05, and "9,END" gives byte7 0x01.
void parse_index_mask(const char* index, uint8_t* byte7, uint8_t* byte8)
{
    if (!byte7 || !byte8)
        return;
    *byte7 = 0;
    *byte8 = 0;
    if (!index || !std::strstr(index, "END"))
        return;
    const char* p = index;
    for (;;) {
        const char* comma = std::strchr(p, ',');
        // Text after the last comma is never read as a number, so each unit number needs a comma
        // behind it.
        if (!comma)
            return;
        const std::string number(p, comma);
        char* end = nullptr;
        const long n = std::strtol(number.c_str(), &end, 10);
        // A number outside 1..16 clears what was gathered before it, and the numbers after it are
        // still added.
        if (n >= 1 && n <= 8) {
            *byte8 |= static_cast<uint8_t>(1u << (n - 1));
        } else if (n >= 9 && n <= 16) {
            *byte7 |= static_cast<uint8_t>(1u << (n - 9));
        } else {
            *byte7 = 0;
            *byte8 = 0;
        }
        p = comma + 1;
        if (std::strcmp(p, "END") == 0)
            return;
    }
}

// Escapes each 0xFF after the two start bytes and appends the checksum. Returns the packed length,
// or 0 for a missing argument or too little room; out may then be partly written.
int pack_frame(const uint8_t* frame, uint8_t* out, size_t outSize)
{
    if (!frame || !out || outSize < 3)
        return 0;
    out[0] = frame[0];
    out[1] = frame[1];
    // The count includes the length byte itself, so the loop starts at frame[2] and stops before
    // the plain frame's own checksum, which is computed anew.
    const int bodyLength = frame[2];
    // An empty body is sent as three bytes without a checksum.
    if (bodyLength == 0) {
        out[2] = 0;
        return 3;
    }
    size_t n = 2;
    uint8_t sum = 0;
    for (int i = 0; i < bodyLength; ++i) {
        const uint8_t byte = frame[2 + i];
        const size_t need = byte == kStart ? 2 : 1;
        // Keeps one byte free for the checksum besides the byte and its possible escape.
        if (n + need + 1 > outSize)
            return 0;
        out[n++] = byte;
        sum = static_cast<uint8_t>(sum + byte);
        // The escape counts in the sum too: one 0xFF adds 0xFF + 0x55, which is 0x54 modulo 256.
        if (byte == kStart) {
            out[n++] = kEscape;
            sum = static_cast<uint8_t>(sum + kEscape);
        }
    }
    out[n++] = sum;
    return static_cast<int>(n);
}
