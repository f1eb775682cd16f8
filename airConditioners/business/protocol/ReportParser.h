#pragma once

#include <cstdint>

struct _alarm_st;
struct _attr_st;
struct _dev_st;
struct _report_st;

// Turns a unit's report (message 10005) into the record's attributes, its alarms or the
// refusal 40017. Takes over and releases the report's body.
int parse_report_dev(_dev_st* dev, _report_st* report);

// Status data (from frame offset 12) into attribute entries; they clear `count` entries
// first. 0, or 1 for missing data or a length below 1.
int parse_ac_data_status(const uint8_t* data, int length, int count, _attr_st* entries);
int parse_cl_e_data_status(const uint8_t* data, int length, int count, _attr_st* entries);

// Alarm bit fields into codes, at most unitproto::kRecordAlarmCapacity of them.
// 0, or 1 for missing data, a byte count below 1 or missing outputs.
int parse_ac_alarm(const uint8_t* data, int byteCount, int32_t* alarmCount, _alarm_st* alarms);
int parse_cl_e_alarm(const uint8_t* data, int byteCount, int32_t* alarmCount, _alarm_st* alarms);
