/*
 * Maps the interface language to the spelling a service field expects: Chinese is tried first,
 * then the shared table, and English takes whatever is left.
 */
#include "LanguageHeader.h"

#include "util/StringAdditions.h"

#include <strings.h>

#include <array>
#include <utility>

std::string languageHeaderValue()
{
    return serviceLanguage("zhcn", "enus");
}

std::string serviceLanguage(const char* chinese, const char* english)
{
    // Codes match whole, ignoring case: "ES-mx" finds "es-MX", while "fr-CA" finds nothing and
    // ends as English.
    static constexpr std::array<std::pair<const char*, const char*>, 5> kSharedSpellings{{
        {"it", "italy"},
        {"ru", "RU"},
        {"es", "SP"},
        {"es-MX", "SP"},
        {"fr", "FR"},
    }};
    const std::string language = StringAdditions::currentLanguage();
    if (::strcasecmp(language.c_str(), StringAdditions::kChineseLanguage) == 0)
        return chinese;
    for (const auto& [code, value] : kSharedSpellings)
        if (::strcasecmp(language.c_str(), code) == 0)
            return value;
    return english;
}
