// Unit reports (message 10005 payloads) into attributes, alarms or the refusal.
#include "FuzzSupport.h"
#include "ProtocolTypes.h"
#include "ReportParser.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    auto dev = std::make_unique<_dev_st>();
    // The low bit of the first byte decides whether the unit carries the purifier's type id, so
    // one payload can run both with and without it.
    if (data[0] & 1)
        std::memcpy(dev->type_id, unitproto::kPurifierTypeId, 32);
    _report_st report{};
    report.body.assign(data + 1, data + size);
    // The added zero lies past the stated length: an input of 5 bytes gives a body of 5 bytes and
    // a len of 4.
    report.body.push_back(0);
    report.len = int32_t(size - 1);
    parse_report_dev(dev.get(), &report);
    if (dev->alarm_num < 0 || dev->alarm_num > unitproto::kRecordAlarmCapacity)
        __builtin_trap();

    _attr_st entries[unitproto::kRecordAttrCapacity];
    // From here the parsers take the whole input, its first byte included, while the report above
    // starts at the second.
    parse_ac_data_status(data, int(size), unitproto::kRecordAttrCapacity, entries);
    parse_cl_e_data_status(data, int(size), unitproto::kRecordAttrCapacity, entries);
    int32_t count = 0;
    auto alarms = std::make_unique<_alarm_st[]>(unitproto::kRecordAlarmCapacity);
    parse_ac_alarm(data, int(size), &count, alarms.get());
    parse_cl_e_alarm(data, int(size), &count, alarms.get());
    return 0;
}
