#pragma once

#include <string>

struct _attr_st;

// Parses a command text ("20e001:30e002,20e007:30e0M4,END") into entries, appending at
// *count and advancing it; the table holds unitproto::kOperListCapacity entries. Entries
// whose code or value is shorter than 2 characters or longer than its field allows are
// dropped. Always returns 0.
int parse_oper_list(const char* text, _attr_st* entries, int* count);

namespace unitproto {

// True for the purifier family's type id; every other type id is an air conditioner.
bool isPurifierType(const char* typeId, size_t size);

// The alarm code of bit k (k >= 1): prefix ("50e0" or "5210"), k / 62 in decimal and one
// character for k % 62 ("0".."9", "a".."z", "A".."Z"). Empty when it does not fit 7 chars.
std::string alarmCode(const char* prefix, int k);

// Stores one entry, zero-filled; false when the code or value does not fit.
bool setAttr(_attr_st& entry, const std::string& code, const std::string& value);

}  // namespace unitproto
