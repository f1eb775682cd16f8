/*
 * Picks the interface language, maps the default group's name between its stored and its localised
 * form, and parses or cleans text that came from elsewhere. The Chinese test asks the code
 * comparison, which asks the stored language list first and the settings second. The two name
 * conversions share one test for the known spellings, so both leave other names untouched. The
 * number and name routines work on their argument alone.
 */
#include "StringAdditions.h"

#include "LocalizedStrings.h"
#include "Settings.h"
#include "UserDefaults.h"

#include <glib.h>

#include <climits>

namespace {
bool isDefaultGroupName(const std::string& text)
{
    return text == StringAdditions::kDefaultGroupName || text == StringAdditions::kDefaultGroupNameChinese;
}

bool isCSpace(char c)
{
    // Tested by hand, so the answer does not depend on the locale and a byte above 0x7f is simply
    // not a blank.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
}  // namespace

std::string StringAdditions::currentLanguage()
{
    const auto languages = UserDefaults::standard().stringArray(kLanguagesKey);
    // An empty first entry counts as no choice, just like a missing list; later entries are not
    // tried.
    if (!languages.empty() && !languages.front().empty())
        return languages.front();
    return Settings::shared().interfaceLanguage();
}

bool StringAdditions::isCurrentLanguage(const std::string& code)
{
    return g_ascii_strcasecmp(currentLanguage().c_str(), code.c_str()) == 0;
}

bool StringAdditions::isChineseInterface()
{
    return isCurrentLanguage(kChineseLanguage);
}

std::string StringAdditions::getInfomationWithErrorKey(const std::string& key)
{
    return LocalizedStrings::text(key);
}

std::string StringAdditions::changeLabelSystemGroupName(const std::string& text)
{
    return isDefaultGroupName(text) ? LocalizedStrings::text(kDefaultGroupName) : text;
}

std::string StringAdditions::changeLabelIntoDataGroupName(const std::string& text)
{
    return isDefaultGroupName(text) ? std::string(kDefaultGroupName) : text;
}

void StringAdditions::adaptSystemGroupNameToData()
{
    // Group names are already stored in their data form ("My Home"), so there is nothing
    // to adapt; kept for callers that ask for it after loading groups.
}

long long StringAdditions::leadingInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before the step, so the product cannot overflow: at 922337203685477580 a next
        // digit of 7 still fits, while an 8 saturates.
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool StringAdditions::isDirectionControl(char32_t c)
{
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

std::string StringAdditions::cleanOutsideName(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    bool pendingSpace = false;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        const gunichar c = g_utf8_get_char_validated(at, end - at);
        // -1 marks an invalid sequence and -2 one that is cut short; moving on by a single byte
        // lets decoding pick up at the next valid start.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ++at;  // not UTF-8: the byte is dropped
            continue;
        }
        at = g_utf8_next_char(at);
        const bool lineBreak = (c >= '\t' && c <= '\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (lineBreak) {
            // Only noted here and written before the next kept character, so a run of breaks gives
            // one space and breaks at either end give none: "\nA\r\n\tB\n" becomes "A B".
            pendingSpace = true;
            continue;
        }
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        if (control || isDirectionControl(c))
            continue;
        if (pendingSpace && !clean.empty())
            clean.push_back(' ');
        pendingSpace = false;
        // g_unichar_to_utf8 may need six bytes and writes no terminator, so the text is appended
        // by the returned count.
        char bytes[6];
        clean.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
    }
    return clean;
}
