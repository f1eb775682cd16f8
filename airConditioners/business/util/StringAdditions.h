#pragma once

#include <string>
#include <string_view>

// Interface language, the two forms of the default group's name and reading numbers out of texts.
class StringAdditions {
public:
    // The interface language code: the first entry of the user default kLanguagesKey,
    // else the configured or locale-derived language. Safe on any thread.
    static std::string currentLanguage();
    // Whether the current language is the given code, compared whole and ignoring case.
    static bool isCurrentLanguage(const std::string& code);
    static bool isChineseInterface();  // "zh-Hans"
    // Localised text of a key (the key itself when no table has it).
    static std::string getInfomationWithErrorKey(const std::string& key);
    // "My Home" or "我的家" -> localised "My Home"; anything else unchanged.
    static std::string changeLabelSystemGroupName(const std::string& text);
    // "My Home" or "我的家" -> "My Home" (the stored form); anything else unchanged.
    static std::string changeLabelIntoDataGroupName(const std::string& text);
    static void adaptSystemGroupNameToData();
    // The leading decimal integer as the C library reads it (white space, a sign, digits; 0 when
    // there are none); saturates at the range of a long long.
    static long long leadingInteger(std::string_view text);
    // A name that came from outside (the cloud's unit list), made safe to show in one row:
    // line and tab breaks inside it become one space, other control characters and bytes that are not
    // UTF-8 are dropped, and the explicit direction embeddings, overrides and isolates are
    // dropped, so a name cannot reorder the text around it or its own letters ("GNP.exe"
    // never shows as "exe.PNG"). Arabic and Hebrew letters keep their natural direction.
    static std::string cleanOutsideName(std::string_view text);
    // Whether the code point is an explicit direction control: an embedding, an override, an
    // isolate or the end of one (LRE, RLE, PDF, LRO, RLO, LRI, RLI, FSI, PDI). The marks (LRM,
    // RLM, ALM) are not: they reach no further than the text they stand in.
    static bool isDirectionControl(char32_t c);

    // The user default that lists the interface languages, the one in use first.
    static constexpr const char* kLanguagesKey = "AppleLanguages";
    static constexpr const char* kChineseLanguage = "zh-Hans";
    static constexpr const char* kDefaultGroupName = "My Home";          // stored form and string key
    static constexpr const char* kDefaultGroupNameChinese = "我的家";
};
