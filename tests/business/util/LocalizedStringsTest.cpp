/*
 * Checks how interface text is looked up by key: in the table of the current or a given language,
 * then in English, then as the key itself. The tables are folders of JSON files under strings/,
 * merged per language. Some tests read the program's own tables, others put a folder of theirs in
 * front through OwnResources. The last one compares the keys of all six tables.
 */
#include "TestEnvironment.h"
#include "util/AppPaths.h"
#include "util/LocalizedStrings.h"
#include "util/Log.h"
#include "util/UserDefaults.h"
#include "util/StringAdditions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

const char* const kTables[] = {"zh-Hans", "en", "it", "ru", "es", "fr"};

// A resource folder of the test's own, made the first place resources are looked up.
class OwnResources {
public:
    OwnResources()
        : m_root(TestEnvironment::tempRoot() + "/resources")
    {
        // The root is changed first and reload() follows, so that the next lookup reads from here.
        // The destructor does the same with an empty root, giving later tests the normal tables
        // back.
        AppPaths::setFirstResourceRoot(m_root);
        LocalizedStrings::reload();
    }
    ~OwnResources()
    {
        AppPaths::setFirstResourceRoot({});
        LocalizedStrings::reload();
    }
    void write(const std::string& table, const std::string& file, const std::string& contents)
    {
        std::filesystem::create_directories(m_root + "/strings/" + table);
        std::ofstream(m_root + "/strings/" + table + "/" + file) << contents;
    }

private:
    std::string m_root;
};

}  // namespace

TEST(LocalizedStrings, MyHomeInEveryLanguage)
{
    struct Case {
        const char* language;
        const char* text;
    };
    // Case of the tag is ignored, and es-MX falls back to es. zh-Hant does not take the zh-Hans
    // table: like the unknown de it ends at the English text.
    const Case cases[] = {
        {"en", "My Home"}, {"zh-Hans", "我的家"}, {"ZH-HANS", "我的家"}, {"it", "Casa mia"},
        {"ru", "Мой дом"},  {"es", "Mi casa"},    {"es-MX", "Mi casa"},  {"fr", "Ma maison"},
        {"de", "My Home"},  {"zh-Hant", "My Home"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(LocalizedStrings::textForLanguage("My Home", c.language), c.text);
    }
}

TEST(LocalizedStrings, TextFollowsTheCurrentInterfaceLanguage)
{
    EXPECT_EQ(LocalizedStrings::text("cancel"), "Cancel");
    // The change of language must show at the next lookup; no reload() is called in between.
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"zh-Hans"});
    EXPECT_EQ(LocalizedStrings::text("cancel"), "取消");
    EXPECT_EQ(LocalizedStrings::text("sure"), "确定");
}

TEST(LocalizedStrings, MissingKeyFallsBackToEnglishThenToTheKey)
{
    OwnResources resources;
    // Written after the constructor's reload(), so the lookups below must be what loads them.
    resources.write("en", "common.json", R"({"only english": "Only English", "both": "Both"})");
    resources.write("fr", "common.json", R"({"both": "Les deux"})");
    UserDefaults::standard().setStringArray(StringAdditions::kLanguagesKey, {"fr"});
    EXPECT_EQ(LocalizedStrings::text("both"), "Les deux");
    EXPECT_EQ(LocalizedStrings::text("only english"), "Only English");
    EXPECT_EQ(LocalizedStrings::text("nowhere"), "nowhere");
    // has() also counts a key that only the English table holds, though French is the current
    // language.
    EXPECT_TRUE(LocalizedStrings::has("only english"));
    EXPECT_FALSE(LocalizedStrings::has("nowhere"));
}

TEST(LocalizedStrings, FilesOfATableAreMergedAndADuplicateKeyIsLoggedOnce)
{
    OwnResources resources;
    resources.write("en", "a-feature.json", R"({"one": "One", "twice": "first file"})");
    resources.write("en", "b-feature.json", R"({"two": "Two", "twice": "second file"})");
    // Neither a file of another type nor one that does not parse may keep the others from loading.
    resources.write("en", "notes.txt", "not a table");
    resources.write("en", "broken.json", "{ nope");
    int duplicateErrors = 0;
    Log::setCapture([&](Log::Level level, const std::string& line) {
        if (level == Log::Level::Error && line.find("\"twice\" is defined in both") != std::string::npos)
            ++duplicateErrors;
    });
    EXPECT_EQ(LocalizedStrings::text("one"), "One");
    EXPECT_EQ(LocalizedStrings::text("two"), "Two");
    // Of two files with the same key a-feature.json wins; the second lookup must not log the
    // duplicate again.
    EXPECT_EQ(LocalizedStrings::text("twice"), "first file");
    EXPECT_EQ(LocalizedStrings::text("twice"), "first file");
    // The callback refers to duplicateErrors, so it is taken out before that goes away.
    Log::setCapture(nullptr);
    EXPECT_EQ(duplicateErrors, 1);
}

// Every feature adds its keys to all six tables; a key missing from one would show up
// as English (or as the bare key) in that language.
TEST(LocalizedStrings, EveryTableHasTheKeysOfEnglish)
{
    auto keysOf = [](const std::string& table) {
        std::set<std::string> keys;
        const std::string folder = AppPaths::resourcePath("strings/" + table);
        EXPECT_FALSE(folder.empty()) << table;
        if (folder.empty())
            return keys;
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            if (file.path().extension() != ".json")
                continue;
            std::ifstream in(file.path());
            // With exceptions off, text that does not parse gives a discarded value, which is no
            // object.
            const auto json = nlohmann::json::parse(in, nullptr, false);
            EXPECT_TRUE(json.is_object()) << file.path();
            if (!json.is_object())
                continue;
            for (const auto& [key, value] : json.items()) {
                EXPECT_TRUE(value.is_string()) << file.path() << ": " << key;
                EXPECT_TRUE(keys.insert(key).second) << table << ": \"" << key << "\" defined twice";
            }
        }
        return keys;
    };
    const auto english = keysOf("en");
    // Keeps the comparison from passing on empty sets.
    EXPECT_TRUE(english.count("My Home"));
    for (const char* table : kTables) {
        SCOPED_TRACE(table);
        const auto keys = keysOf(table);
        for (const auto& key : english)
            EXPECT_TRUE(keys.count(key)) << "missing \"" << key << "\"";
        for (const auto& key : keys)
            EXPECT_TRUE(english.count(key)) << "not in English: \"" << key << "\"";
    }
}
