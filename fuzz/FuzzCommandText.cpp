// Command texts into entries and frames, and index texts into masks.
#include "AttributeCodes.h"
#include "FuzzSupport.h"
#include "ProtocolTypes.h"
#include "SerialFrames.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::quietLogs();
    return 0;
}

// Splits the input at its first bar into command text and index text: "a|b|c" gives "a" and "b|c".
// Without a bar the whole input is the command text and the index is "1,END".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('|');
    const std::string text = input.substr(0, split);
    const std::string index = split == std::string::npos ? "1,END" : input.substr(split + 1);

    std::vector<_attr_st> entries(unitproto::kOperListCapacity);
    int count = 0;
    parse_oper_list(text.c_str(), entries.data(), &count);
    // The count bounds the loop below over entries, so one outside the array must stop the run
    // here.
    if (count < 0 || count > unitproto::kOperListCapacity)
        __builtin_trap();

    uint8_t frame[unitproto::kFrameBufferSize];
    int length = 0;
    // Every entry goes through both single-command builders, which share one frame buffer; the
    // group builders then take the whole list, if not empty.
    for (int i = 0; i < count; ++i) {
        get_ac_exeoper_buf(entries[i].code, entries[i].value, frame, &length, index.c_str());
        get_cl_e_exeoper_buf(entries[i].code, entries[i].value, frame, &length);
    }
    if (count > 0) {
        set_ac_group_cmd(entries.data(), count, frame, &length, index.c_str());
        set_cl_e_group_cmd(entries.data(), count, frame, &length);
    }
    uint8_t b7 = 0, b8 = 0;
    parse_index_mask(index.c_str(), &b7, &b8);
    return 0;
}
