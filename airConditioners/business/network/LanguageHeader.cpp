#include "LanguageHeader.h"

#include "util/StringAdditions.h"

#include <strings.h>

#include <array>
#include <utility>

std::string languageHeaderValue()
{
    static constexpr std::array<std::pair<const char*, const char*>, 7> kTable{{
        {"zh-Hans", "zhcn"},
        {"en", "enus"},
        {"it", "italy"},
        {"ru", "RU"},
        {"es", "SP"},
        {"es-MX", "SP"},
        {"fr", "FR"},
    }};
    const std::string language = StringAdditions::currentLanguage();
    for (const auto& [code, value] : kTable)
        if (::strcasecmp(language.c_str(), code) == 0)
            return value;
    return "enus";
}
