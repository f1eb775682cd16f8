#include "StringAdditions.h"

#include "LocalizedStrings.h"
#include "Settings.h"
#include "UserDefaults.h"

#include <glib.h>

namespace {
constexpr const char* kAppleLanguagesKey = "AppleLanguages";

bool isDefaultGroupName(const std::string& text)
{
    return text == StringAdditions::kDefaultGroupName || text == StringAdditions::kDefaultGroupNameChinese;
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
