/*
 * Pins how the current language is chosen and what depends on it, and also two text readers that
 * work without a language. The language tests steer the code through shared stores: the list in
 * UserDefaults wins, and the interface setting is the fallback. Steps within a test build on the
 * values left by the step before, so their order matters.
 */
#include "TestEnvironment.h"
#include "util/Settings.h"
#include "util/StringAdditions.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

TEST(StringAdditions, CurrentLanguageIsTheFirstAppleLanguageElseTheSetting)
{
    EXPECT_EQ(StringAdditions::currentLanguage(), "en");  // the test setting
    Settings::shared().set("interface", "language", "it");
    EXPECT_EQ(StringAdditions::currentLanguage(), "it");
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"fr", "en"});
    EXPECT_EQ(StringAdditions::currentLanguage(), "fr");
    // An empty list counts as no list, so the setting "it" from above shows through again.
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {});
    EXPECT_EQ(StringAdditions::currentLanguage(), "it");
}

TEST(StringAdditions, ChineseInterfaceIsAWholeCaseInsensitiveMatch)
{
    struct Case {
        const char* language;
        bool chinese;
    };
    // Only the case may differ: the longer zh-Hans-CN and the shorter zh are both no match.
    const Case cases[] = {
        {"zh-Hans", true}, {"ZH-HANS", true}, {"zh-hans", true}, {"zh-Hant", false},
        {"zh-Hans-CN", false}, {"zh", false}, {"en", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {c.language});
        EXPECT_EQ(StringAdditions::isChineseInterface(), c.chinese);
    }
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"ES-mx"});
    EXPECT_TRUE(StringAdditions::isCurrentLanguage("es-MX"));
    EXPECT_FALSE(StringAdditions::isCurrentLanguage("es"));
}

TEST(StringAdditions, DefaultGroupNameForms)
{
    struct Case {
        const char* language;
        const char* text;
        const char* display;
        const char* stored;
    };
    // The default name in English or Chinese is stored as "My Home" and shown in the current
    // language, so the Chinese text displays as "Ma maison" under fr. Other names pass through
    // both ways.
    const Case cases[] = {
        {"en", "My Home", "My Home", "My Home"},
        {"en", "我的家", "My Home", "My Home"},
        {"zh-Hans", "My Home", "我的家", "My Home"},
        {"fr", "我的家", "Ma maison", "My Home"},
        {"en", "my home", "my home", "my home"},  // exact comparison
        {"en", "Bedroom", "Bedroom", "Bedroom"},
        {"en", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {c.language});
        EXPECT_EQ(StringAdditions::changeLabelSystemGroupName(c.text), c.display);
        EXPECT_EQ(StringAdditions::changeLabelIntoDataGroupName(c.text), c.stored);
    }
}

TEST(StringAdditions, ErrorKeyTextFallsBackToTheKey)
{
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"ru"});
    EXPECT_EQ(StringAdditions::getInfomationWithErrorKey("cancel"), "Отмена");
    EXPECT_EQ(StringAdditions::getInfomationWithErrorKey("ERROR_NO_SUCH_KEY"), "ERROR_NO_SUCH_KEY");
}

TEST(StringAdditions, LeadingIntegerReadsAsTheCLibraryAndSaturates)
{
    struct Case {
        const char* text;
        long long expected;
    };
    // Reading stops at the first character that cannot continue the number: "-12:30" gives -12,
    // and "- 3" gives 0 because a space parts sign and digit. "0900" is decimal, not octal. Too
    // large a negative number stops at -LLONG_MAX, one above LLONG_MIN.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {" \t\n\v\f\r7x", 7},
        {"+5", 5},
        {"-12:30", -12},
        {"- 3", 0},
        {"0900", 900},
        {"99999999999999999999", LLONG_MAX},
        {"-99999999999999999999", -LLONG_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringAdditions::leadingInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST(StringAdditions, OutsideNamesKeepTheirLettersOnOneRowInTheirOwnOrder)
{
    struct Case {
        std::string name;
        std::string clean;
    };
    // Direction overrides and control characters vanish, but a run of line breaks and tabs becomes
    // one space, or nothing at either end. Broken UTF-8 loses only its bad bytes: C3 28 leaves the
    // bracket. The mark U+200F stays. The literals are split because a hex escape would otherwise
    // swallow the "d" of "del".
    const std::vector<Case> cases = {
        {"Living room", "Living room"},
        {"\u202EGNP.exe", "GNP.exe"},
        {"a\u202Ab\u202Dc\u2066d\u2067e\u2068f\u2069g", "abcdefg"},
        {"\r\nHall\r\n\r\nTwo\t\n", "Hall Two"},
        {"line\u2028para\u2029end", "line para end"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"bell\x07" "del\x7F" "csi\u009B", "belldelcsi"},
        {"bad\xC3\x28" "utf\xFF" "8\xE2\x82", "bad(utf8"},
        {"\u0645\u0637\u0628\u062E \u200F2", "\u0645\u0637\u0628\u062E \u200F2"},
        {"\u05E1\u05DC\u05D5\u05DF", "\u05E1\u05DC\u05D5\u05DF"},
        {"客厅空调", "客厅空调"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringAdditions::cleanOutsideName(c.name), c.clean) << c.name;
}
