#include "StringAdditions.h"

#include "LocalizedStrings.h"
#include "Settings.h"
#include "UserDefaults.h"

#include <glib.h>

#include <climits>

namespace {
constexpr const char* kAppleLanguagesKey = "AppleLanguages";

bool isDefaultGroupName(const std::string& text)
{
    return text == StringAdditions::kDefaultGroupName || text == StringAdditions::kDefaultGroupNameChinese;
}

bool isCSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
}  // namespace

std::string StringAdditions::currentLanguage()
{
    const auto languages = UserDefaults::standard().stringArray(kAppleLanguagesKey);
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
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}
