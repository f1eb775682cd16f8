/*
 * Checks that typed values in the shared UserDefaults store reach its file and come back. The
 * setters work on the one standard() instance, and reload() makes it read the file again, so a
 * value seen afterwards has been through the disk.
 */
#include "TestEnvironment.h"
#include "util/AppPaths.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

TEST(UserDefaults, TypedValuesSurviveAReload)
{
    UserDefaults& d = UserDefaults::standard();
    d.setString("aText", "Zhuhai");
    d.setInteger("anInteger", 12);
    d.setReal("aReal", 22.27);
    d.setBoolean("aFlag", true);
    d.setStringArray("aList", {"zh-Hans", "en"});
    d.reload();
    EXPECT_EQ(d.string("aText"), "Zhuhai");
    EXPECT_EQ(d.integer("anInteger"), 12);
    EXPECT_DOUBLE_EQ(d.real("aReal").value_or(0), 22.27);
    EXPECT_EQ(d.boolean("aFlag"), true);
    EXPECT_EQ(d.stringArray("aList"), (std::vector<std::string>{"zh-Hans", "en"}));
}

TEST(UserDefaults, MissingOrOtherTypedValuesAreAbsent)
{
    UserDefaults& d = UserDefaults::standard();
    // Text is not parsed as a number: "12" is absent as an integer. The list getter answers a
    // wrong type with an empty list.
    d.setString("text", "12");
    EXPECT_FALSE(d.integer("text"));
    EXPECT_FALSE(d.string("missing"));
    EXPECT_TRUE(d.stringArray("text").empty());
    d.setInteger("number", 3);
    EXPECT_DOUBLE_EQ(d.real("number").value_or(0), 3.0);  // an integer reads as a real
    EXPECT_EQ(d.boolean("number"), true);
    d.remove("text");
    d.reload();
    EXPECT_FALSE(d.string("text"));
    EXPECT_EQ(d.integer("number"), 3);
}

TEST(UserDefaults, FileIsOwnerOnly)
{
    UserDefaults::standard().setString("k", "v");
    struct stat info {};
    ASSERT_EQ(::stat(AppPaths::documentPath("userdefaults.json").c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(UserDefaults, DamagedFileStartsEmpty)
{
    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before reload() reads it.
    std::ofstream(AppPaths::documentPath("userdefaults.json")) << "{ not json";
    UserDefaults::standard().reload();
    EXPECT_FALSE(UserDefaults::standard().string("k"));
    UserDefaults::standard().setString("k", "v");
    UserDefaults::standard().reload();
    EXPECT_EQ(UserDefaults::standard().string("k"), "v");
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            // Each thread has its own 25 keys, so any of the 100 missing later means one save
            // overwrote another.
            for (int i = 0; i < 25; ++i)
                UserDefaults::standard().setInteger("k" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& w : writers)
        w.join();
    UserDefaults::standard().reload();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(UserDefaults::standard().integer("k" + std::to_string(t) + "_" + std::to_string(i)), i);
}

TEST(UserDefaults, TextThatIsNotUtf8IsStillSaved)
{
    // The byte 0xff never occurs in UTF-8. It must not stop "good" from being saved, and some text
    // must come back for "bad", whichever it is.
    UserDefaults::standard().setString("bad", std::string("a\xff", 2));
    UserDefaults::standard().setString("good", "ok");
    UserDefaults::standard().reload();
    EXPECT_EQ(UserDefaults::standard().string("good"), "ok");
    EXPECT_TRUE(UserDefaults::standard().string("bad").has_value());
}
