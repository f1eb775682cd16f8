/*
 * Turns a six-character fault code into the text a user sees. alarmNumber decodes and range-checks
 * the code, and the number it returns is a direct index into kEntries. textForLanguage then picks
 * one of three results from that entry: its Chinese text, its display code, or a general text
 * looked up through the key from keyOf. codeOf goes the opposite way and must stay the exact
 * inverse of alarmNumber, so both work from the same prefix and digit string. The data is
 * constant, so the calls share no changing state and need no particular order.
 */
#include "FaultCodeTable.h"

#include "util/LocalizedStrings.h"
#include "util/StringAdditions.h"

#include <glib.h>

namespace {

// Matched exactly, including case. alarmNumber derives the accepted length from it and codeOf
// starts its result with it, so a change here alters both directions at once.
constexpr std::string_view kAlarmPrefix = "50e0";
// A character's position is its digit value: '0' is 0, 'a' is 10, 'A' is 36 and 'Z' is 61. The
// length also serves as the number base, so reordering or dropping a character would change which
// alarm a code means.
constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// What a code shows outside the Chinese interface: the unit's display code where it has
// one, else a general text from the string tables.
enum class Other { DisplayCode, AlarmLifted, Failure, Reserved };

// An entry does not hold its own alarm number; its position in kEntries is the number.
struct Entry {
    // Must be set in every entry, reserved ones included, because textForLanguage builds a
    // std::string from it without a null check.
    const char* chinese;
    // Chosen per alarm and not derived from the other two fields. DisplayCode requires a filled
    // displayCode.
    Other other;
    // Read only when other is DisplayCode; the remaining entries leave it empty. Values repeat,
    // for example F22 for alarms 5 and 15, so a display code cannot be mapped back to one alarm.
    const char* displayCode;
};

// The order is the data: inserting or removing an entry shifts the meaning of each later code, so
// keep unused numbers as reserved entries. The compiler rejects too many entries but not too few.
// Missing ones would be zero-filled, giving null texts and, since it is the first enumerator,
// DisplayCode.
constexpr Entry kEntries[FaultCodeTable::kAlarmCount] = {
    {"报警解除", Other::AlarmLifted, ""},  // 0
    {"室内制热过载/高负荷报警", Other::Failure, ""},  // 1
    {"室外模块故障", Other::DisplayCode, "F1"},  // 2
    {"室外除霜传感器故障", Other::DisplayCode, "F21"},  // 3
    {"室外排气传感器故障", Other::DisplayCode, "F25"},  // 4
    {"室外AC电流保护", Other::DisplayCode, "F22"},  // 5
    {"室外EEPROM异常", Other::DisplayCode, "F12"},  // 6
    {"室内盘管传感器故障", Other::DisplayCode, "E2"},  // 7
    {"室外压机运转异常", Other::DisplayCode, "F11"},  // 8
    {"室外DC电流保护", Other::Failure, ""},  // 9
    {"室内外通讯故障", Other::DisplayCode, "E7"},  // 10
    {"电源超、欠压保护", Other::DisplayCode, "F19"},  // 11
    {"面板与内机通信故障", Other::DisplayCode, "E8"},  // 12
    {"室外无负载故障", Other::Failure, ""},  // 13
    {"室外压机过热保护", Other::DisplayCode, "F4"},  // 14
    {"CT电流异常", Other::DisplayCode, "F22"},  // 15
    {"室外环境传感器异常", Other::DisplayCode, "F6"},  // 16
    {"室外盘管传感器异常", Other::DisplayCode, "F21"},  // 17
    {"满水保护", Other::DisplayCode, "E6"},  // 18
    {"室内制冷结冰保护", Other::Failure, ""},  // 19
    {"高低压力保护", Other::DisplayCode, "F20"},  // 20
    {"室外蒸发传感器故障", Other::Failure, ""},  // 21
    {"室外制冷过载", Other::DisplayCode, "EC"},  // 22
    {"室内EEPROM故障", Other::DisplayCode, "E4"},  // 23
    {"室外回气传感器故障", Other::DisplayCode, "F7"},  // 24
    {"压机传感器故障", Other::DisplayCode, "F25"},  // 25
    {"压机回气温度过高", Other::DisplayCode, "F30"},  // 26
    {"水泵排水故障", Other::Failure, ""},  // 27
    {"三相电电源故障", Other::Failure, ""},  // 28
    {"CBD与模块通讯故障", Other::DisplayCode, "F3"},  // 29
    {"室内风机故障", Other::DisplayCode, "E14"},  // 30
    {"室外风机故障", Other::DisplayCode, "F8"},  // 31
    {"四通阀故障", Other::Failure, ""},  // 32
    {"门开关故障", Other::DisplayCode, "FC"},  // 33
    {"除尘网需清洗提示", Other::DisplayCode, "EF"},  // 34
    {"缺水保护", Other::DisplayCode, "E5"},  // 35
    {"湿度传感器故障", Other::DisplayCode, "E10"},  // 36
    {"室内温度传感器故障", Other::DisplayCode, "E1"},  // 37
    {"外部报警/耙流开关故障", Other::Failure, ""},  // 38
    {"温度截止保护报警", Other::Failure, ""},  // 39
    {"异模式运转故障", Other::Failure, ""},  // 40
    {"电子膨胀阀故障", Other::Failure, ""},  // 41
    {"室内蒸发传感器故障", Other::Failure, ""},  // 42
    {"预留", Other::Reserved, ""},  // 43
    {"预留", Other::Reserved, ""},  // 44
    {"预留", Other::Reserved, ""},  // 45
    {"预留", Other::Reserved, ""},  // 46
    {"预留", Other::Reserved, ""},  // 47
    {"预留", Other::Reserved, ""},  // 48
    {"双热源传感器Tw故障", Other::Failure, ""},  // 49
    {"与线控器通讯故障", Other::Failure, ""},  // 50
    {"室内机地址重复故障", Other::Failure, ""},  // 51
    {"50Hz过零故障", Other::Failure, ""},  // 52
    {"室外机故障", Other::Failure, ""},  // 53
    {"预留", Other::Reserved, ""},  // 54
    {"预留", Other::Reserved, ""},  // 55
    {"预留", Other::Reserved, ""},  // 56
    {"预留", Other::Reserved, ""},  // 57
    {"预留", Other::Reserved, ""},  // 58
    {"预留", Other::Reserved, ""},  // 59
    {"预留", Other::Reserved, ""},  // 60
    {"预留", Other::Reserved, ""},  // 61
    {"预留", Other::Reserved, ""},  // 62
    {"预留", Other::Reserved, ""},  // 63
    {"预留", Other::Reserved, ""},  // 64
    {"双热源传感器Tw故障", Other::Failure, ""},  // 65
    {"室内机浮子开关故障", Other::Failure, ""},  // 66
    {"室内机地址重复故障", Other::Failure, ""},  // 67
    {"50Hz过零故障", Other::Failure, ""},  // 68
    {"室内机盘管Tc2故障", Other::Failure, ""},  // 69
    {"室内机故障", Other::Failure, ""},  // 70
    {"室外机吸气温度传感器Ts故障", Other::Failure, ""},  // 71
    {"室外机吸气温度传感器Tsuc故障", Other::Failure, ""},  // 72
    {"室外机排气温度传感器Td故障", Other::Failure, ""},  // 73
    {"室外机排气温度传感器Td2故障", Other::Failure, ""},  // 74
    {"油温传感器Toilp故障", Other::Failure, ""},  // 75
    {"油温传感器Toil故障", Other::Failure, ""},  // 76
    {"室外机热交换器入口温度传感器故障", Other::Failure, ""},  // 77
    {"油温度过高保护", Other::Failure, ""},  // 78
    {"高压压力传感器Pd故障", Other::Failure, ""},  // 79
    {"低压压力传感器Ps故障", Other::Failure, ""},  // 80
    {"高压压力开关HPS故障", Other::Failure, ""},  // 81
    {"高压压力开关HPS1故障", Other::Failure, ""},  // 82
    {"高压压力开关HPS2故障", Other::Failure, ""},  // 83
    {"水流量开关WQS故障", Other::Failure, ""},  // 84
    {"回热器出口温度Tsco故障", Other::Failure, ""},  // 85
    {"过冷却热液管SC温度Tliqsc故障", Other::Failure, ""},  // 86
    {"排气温度 Td 过高保护", Other::Failure, ""},  // 87
    {"排气温度Td1过高保护", Other::Failure, ""},  // 88
    {"排气温度Td2过高保护", Other::Failure, ""},  // 89
    {"油温度Toil过低保护", Other::Failure, ""},  // 90
    {"低压压力传感器PS过低保护", Other::Failure, ""},  // 91
    {"压缩比过高保护", Other::Failure, ""},  // 92
    {"压缩比过低保护", Other::Failure, ""},  // 93
    {"高压压力传感器Pd过高保护", Other::Failure, ""},  // 94
    {"进水温度Twi过低保护", Other::Failure, ""},  // 95
    {"进水温度Twi过高保护", Other::Failure, ""},  // 96
    {"水系统防冻保护", Other::Failure, ""},  // 97
    {"排气温度传感器Td过低保护", Other::Failure, ""},  // 98
    {"排气温度传感器Td1过低保护", Other::Failure, ""},  // 99
    {"排气温度传感器Td2过低保护", Other::Failure, ""},  // 100
    {"低压压力传感器PS过高保护", Other::Failure, ""},  // 101
    {"室外机之间通讯故障", Other::Failure, ""},  // 102
    {"与INV模块板通讯故障", Other::Failure, ""},  // 103
    {"卸载阀SV1故障", Other::Failure, ""},  // 104
    {"电流传感器故障", Other::Failure, ""},  // 105
    {"CT2过电流故障", Other::Failure, ""},  // 106
    {"与风机驱动板通讯故障", Other::Failure, ""},  // 107
    {"高低压压差过小", Other::Failure, ""},  // 108
    {"室外机台数、地址或匹数设定错误", Other::Failure, ""},  // 109
    {"室外机之间均油保护", Other::Failure, ""},  // 110
    {"缺气报警控制", Other::Failure, ""},  // 111
    {"误配线运行结果", Other::Failure, ""},  // 112
    {"程序自检故障", Other::Failure, ""},  // 113
    {"直流风机驱动板IPM报警", Other::Failure, ""},  // 114
    {"直流风机驱动板监测位置失步", Other::Failure, ""},  // 115
    {"直流风机驱动板Eeprom出错", Other::Failure, ""},  // 116
    {"直流风机驱动板过电流或者电流传感器坏", Other::Failure, ""},  // 117
    {"直流风机驱动板DC欠压保护", Other::Failure, ""},  // 118
    {"直流风机驱动板DC过压保护", Other::Failure, ""},  // 119
    {"直流风机驱动板堵转", Other::Failure, ""},  // 120
    {"直流风机过速保护", Other::Failure, ""},  // 121
    {"IPM模块保护", Other::Failure, ""},  // 122
    {"压缩机失步", Other::Failure, ""},  // 123
    {"变频控制器散热片温度过高", Other::Failure, ""},  // 124
    {"变频控制器过负载", Other::Failure, ""},  // 125
    {"变频控制器直流母线欠电压", Other::Failure, ""},  // 126
    {"变频控制器直流母线过电压", Other::Failure, ""},  // 127
    {"变频控制器与上位机通讯异常", Other::Failure, ""},  // 128
    {"变频控制器软件过电流", Other::Failure, ""},  // 129
    {"压缩机起动失败", Other::Failure, ""},  // 130
    {"变频控制器电流检测电路异常", Other::Failure, ""},  // 131
    {"变频控制器电源供电异常", Other::Failure, ""},  // 132
    {"变频控制器控制板电源供电异常", Other::Failure, ""},  // 133
    {"变频控制器散热片温度传感器异常", Other::Failure, ""},  // 134
    {"压机频率不匹配", Other::Failure, ""},  // 135
    {"MCU复位故障", Other::Failure, ""},  // 136
    {"MCU程序需升级", Other::Failure, ""},  // 137
    {"液管压力传感器Pl故障", Other::Failure, ""},  // 138
    {"高压压力传感器Pd过低保护", Other::Failure, ""},  // 139
    {"风机1反转", Other::Failure, ""},  // 140
    {"风机2反转", Other::Failure, ""},  // 141
    {"风机1过电流", Other::Failure, ""},  // 142
    {"风机2过电流", Other::Failure, ""},  // 143
    {"室外机组合不匹配", Other::Failure, ""},  // 144
    {"压机电流保护", Other::Failure, ""},  // 145
    {"室内机台数匹配故障", Other::Failure, ""},  // 146
    {"能力匹配错误", Other::Failure, ""},  // 147
    {"模块硬件过流", Other::Failure, ""},  // 148
    {"模块检测未连接压缩机", Other::Failure, ""},  // 149
    {"模块类型错误或内部IC1和IC2通讯异常", Other::Failure, ""},  // 150
    {"模块电源瞬间掉电", Other::Failure, ""},  // 151
    {"空调内机或板换内机故障", Other::Failure, ""},  // 152
    {"空调内机LEV泄漏", Other::Failure, ""},  // 153
    {"空调内机LEV不能正常打开", Other::Failure, ""},  // 154
    {"空调内机传感器或风机异常", Other::Failure, ""},  // 155
    {"水箱水路连接或HU EEV故障", Other::Failure, ""},  // 156
    {"地暖水路连接故障", Other::Failure, ""},  // 157
    {"烘干水路连接故障", Other::Failure, ""},  // 158
    {"水箱电加热故障", Other::Failure, ""},  // 159
    {"HU电加热故障", Other::Failure, ""},  // 160
    {"机型与协议匹配错误", Other::Failure, ""},  // 161
    {"低压压力开关电路故障", Other::Failure, ""},  // 162
    {"开机内机超配", Other::Failure, ""},  // 163
    {"室外机故障", Other::Failure, ""},  // 164
    {"室外除霜温度传感器Tdef故障", Other::Failure, ""},  // 165
    {"排气温度传感器Tdi故障", Other::Failure, ""},  // 166
    {"室外机EEPROM故障", Other::Failure, ""},  // 167
    {"盘管传感器TC1故障", Other::Failure, ""},  // 168
    {"室内外机通讯故障", Other::Failure, ""},  // 169
    {"内机与线控器通讯故障", Other::Failure, ""},  // 170
    {"CT1过电流故障", Other::Failure, ""},  // 171
    {"室外环温温度传感器故障", Other::Failure, ""},  // 172
    {"热交换器入口温度Toci1故障", Other::Failure, ""},  // 173
    {"室内机EEPROM数据错误", Other::Failure, ""},  // 174
    {"吸气温度传感器Tsi故障", Other::Failure, ""},  // 175
    {"吸气温度Ts过高保护", Other::Failure, ""},  // 176
    {"三相电源缺相或者相序错故障", Other::Failure, ""},  // 177
    {"室内风机故障", Other::Failure, ""},  // 178
    {"室外风机故障", Other::Failure, ""},  // 179
    {"室外四通阀切换故障", Other::Failure, ""},  // 180
    {"室内环温传感器故障", Other::Failure, ""},  // 181
    {"CT电流过低或电流传感器故障", Other::Failure, ""},  // 182
    {"预留", Other::Reserved, ""},  // 183
    {"预留", Other::Reserved, ""},  // 184
    {"预留", Other::Reserved, ""},  // 185
    {"预留", Other::Reserved, ""},  // 186
    {"预留", Other::Reserved, ""},  // 187
    {"预留", Other::Reserved, ""},  // 188
    {"预留", Other::Reserved, ""},  // 189
    {"预留", Other::Reserved, ""},  // 190
    {"预留", Other::Reserved, ""},  // 191
    {"预留", Other::Reserved, ""},  // 192
    {"预留", Other::Reserved, ""},  // 193
    {"预留", Other::Reserved, ""},  // 194
    {"预留", Other::Reserved, ""},  // 195
    {"预留", Other::Reserved, ""},  // 196
    {"预留", Other::Reserved, ""},  // 197
    {"预留", Other::Reserved, ""},  // 198
    {"预留", Other::Reserved, ""},  // 199
    {"预留", Other::Reserved, ""},  // 200
};

// Maps an entry's kind to the string-table key of its general text. DisplayCode has no key of its
// own, so textForLanguage handles that kind before calling here.
const char* keyOf(Other other)
{
    switch (other) {
    case Other::AlarmLifted:
        return FaultCodeTable::kAlarmLiftedKey;
    case Other::Reserved:
        return FaultCodeTable::kReservedKey;
    // Covers Failure, and also any kind added later without a case of its own.
    default:
        return FaultCodeTable::kFailureKey;
    }
}

}  // namespace

// Reads the two characters after the prefix as a base-62 number. For "50e01A" the digits are 1 and
// 36, so the result is 1 * 62 + 36 = 98. Each way of failing gives nullopt, so a returned number
// is always a valid index into kEntries.
std::optional<int> FaultCodeTable::alarmNumber(std::string_view code)
{
    // The exact length, six characters, is tested first, which makes the two index accesses below
    // valid for short and empty input.
    if (code.size() != kAlarmPrefix.size() + 2 || !code.starts_with(kAlarmPrefix))
        return std::nullopt;
    // The high digit counts in steps of 62. The largest one that can still lead to a table entry
    // is 3, since 200 / 62 is 3.
    const auto high = kDigits.find(code[kAlarmPrefix.size()]);
    const auto low = kDigits.find(code[kAlarmPrefix.size() + 1]);
    // Must come before the arithmetic: npos is the largest size_t, and multiplying or adding it
    // would wrap round to an unrelated number.
    if (high == std::string_view::npos || low == std::string_view::npos)
        return std::nullopt;
    // Two digits give at most 61 * 62 + 61 = 3843, so the cast to int loses nothing.
    const auto number = static_cast<int>(high * kDigits.size() + low);
    // Well-formed codes can still lie past the table: "50e03e" is 3 * 62 + 14 = 200 and passes,
    // while "50e03f" is 201 and is refused.
    if (number >= kAlarmCount)
        return std::nullopt;
    return number;
}

// Inverse of alarmNumber: 100 splits into 100 / 62 = 1 and 100 % 62 = 38, which gives "50e01C".
// The parameter hides the method of the same name inside this body.
std::string FaultCodeTable::codeOf(int alarmNumber)
{
    // A number outside the table yields an empty string, which alarmNumber in turn refuses. The
    // test for negatives also keeps the quotient and remainder below from becoming huge indexes
    // when cast to size_t.
    if (alarmNumber < 0 || alarmNumber >= kAlarmCount)
        return {};
    // Made an int so that the division and remainder are done in the same signed type as the alarm
    // number.
    const auto base = static_cast<int>(kDigits.size());
    // Always writes both digits, so small numbers keep a leading zero: 7 becomes "50e007".
    return std::string(kAlarmPrefix) + kDigits[static_cast<size_t>(alarmNumber / base)]
        + kDigits[static_cast<size_t>(alarmNumber % base)];
}

// False has two meanings here: the code is in the table but not reserved, or it is not in the
// table at all. Callers that must tell them apart need alarmNumber.
bool FaultCodeTable::isReserved(std::string_view code)
{
    const auto number = alarmNumber(code);
    // The optional is tested before it is dereferenced; the entry is not touched for an unknown
    // code.
    return number && kEntries[*number].other == Other::Reserved;
}

// Asks for the current language on each call and keeps no copy of it, so the answer follows
// whatever StringAdditions reports at that moment.
std::optional<std::string> FaultCodeTable::text(std::string_view code)
{
    return textForLanguage(code, StringAdditions::currentLanguage());
}

// The order of the checks decides the result. Alarm 2 gives its Chinese text for the Chinese
// language and "F1" for any other; alarm 1 has no display code and gives the general failure text
// outside Chinese.
std::optional<std::string> FaultCodeTable::textForLanguage(std::string_view code, const std::string& language)
{
    const auto number = alarmNumber(code);
    if (!number)
        return std::nullopt;
    const Entry& entry = kEntries[*number];
    // Ignores the case of ASCII letters and does not depend on the process locale. The whole name
    // must match, so a longer language tag that merely begins the same way does not count as
    // Chinese.
    if (g_ascii_strcasecmp(language.c_str(), StringAdditions::kChineseLanguage) == 0)
        return std::string(entry.chinese);
    // The display code is returned as it stands and is the same in each language other than
    // Chinese.
    if (entry.other == Other::DisplayCode)
        return std::string(entry.displayCode);
    // Only the three kinds with a general text get this far, so keyOf never receives DisplayCode.
    return LocalizedStrings::textForLanguage(keyOf(entry.other), language);
}
