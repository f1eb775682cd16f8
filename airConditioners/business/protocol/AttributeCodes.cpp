/*
 * Converts command text into fixed-size code and value records, builds alarm codes and recognises
 * the purifier type id. parse_oper_list cuts and filters the text, then leaves the storing to
 * setAttr, which keeps both fields zero-terminated.
 */
#include "AttributeCodes.h"

#include "ProtocolTypes.h"
#include "WireBytes.h"

#include <cstring>

namespace {

constexpr size_t kMinPartLength = 2;
// One byte of each field is reserved for the terminating zero.
constexpr size_t kMaxCodeLength = sizeof(_attr_st::code) - 1;
constexpr size_t kMaxValueLength = sizeof(_attr_st::value) - 1;

const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && *p == ' ')
        ++p;
    return p;
}

const char* trimEnd(const char* begin, const char* end)
{
    while (end > begin && end[-1] == ' ')
        --end;
    return end;
}

}  // namespace

int parse_oper_list(const char* text, _attr_st* entries, int* count)
{
    if (!text || !entries || !count || *count < 0)
        return 0;
    const char* const textEnd = text + std::strlen(text);
    const char* p = skipBlanks(text, textEnd);
    // The capacity is checked before each write, and *count may already be above zero when a
    // caller appends to a filled table.
    while (*count < unitproto::kOperListCapacity) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', textEnd - p));
        if (!comma)
            break;
        // The search stops at the comma, so an entry without a colon cannot pick up the colon of
        // the next one.
        const char* colon = static_cast<const char*>(std::memchr(p, ':', comma - p));
        std::string code;
        std::string value;
        if (colon) {
            code.assign(p, trimEnd(p, colon));
            const char* valueBegin = skipBlanks(colon + 1, comma);
            value.assign(valueBegin, trimEnd(valueBegin, comma));
        } else {
            code.assign(p, trimEnd(p, comma));
        }
        // "20e001," is kept with an empty value, but "20e001:," is dropped: once there is a colon,
        // the value needs two characters.
        const bool keep = code.size() >= kMinPartLength && code.size() <= kMaxCodeLength &&
                          (colon ? value.size() >= kMinPartLength : true) && value.size() <= kMaxValueLength;
        if (keep) {
            unitproto::setAttr(entries[*count], code, value);
            ++*count;
        }
        p = skipBlanks(comma + 1, textEnd);
        if (textEnd - p >= 3 && std::memcmp(p, "END", 3) == 0)
            break;
    }
    return 0;
}

namespace unitproto {

bool isPurifierType(const char* typeId, size_t size)
{
    const size_t idLength = sizeof(kPurifierTypeId) - 1;
    return typeId && fieldLength(typeId, size) == idLength && std::memcmp(typeId, kPurifierTypeId, idLength) == 0;
}

std::string alarmCode(const char* prefix, int k)
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr int kBase = 62;
    if (k < 1)
        return {};
    // For k = 75 and prefix "50e0": 75 / 62 = 1 and 75 % 62 = 13, which is 'd', giving "50e01d".
    // Lower-case letters come before upper-case ones.
    std::string code = std::string(prefix) + std::to_string(k / kBase) + kDigits[k % kBase];
    return code.size() <= kMaxCodeLength ? code : std::string();
}

bool setAttr(_attr_st& entry, const std::string& code, const std::string& value)
{
    // Cleared before the length check, so a refused entry is left blank and does not keep its
    // previous content.
    std::memset(&entry, 0, sizeof entry);
    if (code.size() > kMaxCodeLength || value.size() > kMaxValueLength)
        return false;
    std::memcpy(entry.code, code.data(), code.size());
    std::memcpy(entry.value, value.data(), value.size());
    return true;
}

}  // namespace unitproto
