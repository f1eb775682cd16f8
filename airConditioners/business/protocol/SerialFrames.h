#pragma once

#include <cstddef>
#include <cstdint>

struct _attr_st;

// Serial frames that a unit's module passes to the unit's controller. Buffers are the
// caller's, unitproto::kFrameBufferSize bytes each. The get_/set_*_cmd builders return 0
// with *len set, or 1 when the attribute or entry list is refused.

int get_ac_exeoper_buf(const char* code, const char* value, uint8_t* buf, int* len, const char* index);
int get_cl_e_exeoper_buf(const char* code, const char* value, uint8_t* buf, int* len);
int set_ac_group_cmd(const _attr_st* entries, int count, uint8_t* buf, int* len, const char* index);
int set_cl_e_group_cmd(const _attr_st* entries, int count, uint8_t* buf, int* len);

// Single-attribute builders: a whole unescaped frame with mask 00 01; result 13 or 15,
// or 1 when refused.
int set_ac_turn_on_off(uint8_t* buf, int on);
int set_ac_temp(uint8_t* buf, int temp);
int set_ac_wind(uint8_t* buf, int windByte);     // 0 high, 1 medium, 2 low, 3 automatic
int set_ac_mode(uint8_t* buf, int modeByte);     // 0..4, or 0x30 for mode 8
int set_ac_solid_wind(uint8_t* buf, int axis, int on);  // axis 0 up-down, 1 left-right, 2 both
int set_ac_auto_clean(uint8_t* buf, int on);     // on only
int set_ac_elec_hot(uint8_t* buf, int on);
int set_ac_health(uint8_t* buf, int on);
int set_ac_new_wind(uint8_t* buf, int on);
int set_ac_wet_addition(uint8_t* buf, int on);
int set_ac_elec_lock(uint8_t* buf, int on);
int set_ac_real_act(uint8_t* buf, int on);

int set_cl_e_turn_on_off(uint8_t* buf, int on);
int set_cl_e_child_lock(uint8_t* buf, int on);
int set_cl_e_hum_on_off(uint8_t* buf, int on);
int set_cl_e_time_turn_off(uint8_t* buf, int step);
int set_cl_e_fragrance(uint8_t* buf, int step);
int set_cl_e_guide(uint8_t* buf, int step);
int set_cl_e_wind(uint8_t* buf, int step);
int set_cl_e_mode(uint8_t* buf, int step);

// Writes the target mask of an index text ("1,END", "1,2,9,END") into frame bytes 7 and 8.
void parse_index_mask(const char* index, uint8_t* byte7, uint8_t* byte8);

// Escapes an unescaped frame (every FF after the start bytes is followed by 55) and appends
// the checksum. Returns the escaped length, or 0 when it does not fit outSize.
int pack_frame(const uint8_t* frame, uint8_t* out, size_t outSize);
