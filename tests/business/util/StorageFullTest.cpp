/*
 * Checks that a write failing for lack of room posts one notice and leaves the old file as it was,
 * while other write errors post none. An errno forced through AppPaths takes the place of a really
 * full disk, and each test counts the posts with a FullNotices object. The forced error and the
 * notice state outlive a test, so that object clears both when it goes.
 */
#include "TestEnvironment.h"
#include "util/AppPaths.h"
#include "util/NotificationCenter.h"
#include "util/StorageFull.h"
#include "util/UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Counts the "no room" notices for the life of the object, from a fresh start.
class FullNotices {
public:
    FullNotices()
    {
        StorageFull::resetForTests();
        NotificationCenter::defaultCenter().addObserver(StorageFull::kNotificationName, this,
                                                        [this](const Notification&) { ++m_count; });
    }
    ~FullNotices()
    {
        // The observer's callback captures this, so it has to go before the counter does.
        NotificationCenter::defaultCenter().removeObserversOf(this);
        AppPaths::failWritesForTests(0);
        StorageFull::resetForTests();
    }
    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

}  // namespace

TEST(StorageFull, AFullDataFolderTellsTheUserOnceAndKeepsTheFilesAsTheyWere)
{
    FullNotices notices;
    const std::string path = AppPaths::documentPath("storage-full-test.txt");
    ASSERT_TRUE(AppPaths::writeFileAtomically(path, "before"));

    AppPaths::failWritesForTests(ENOSPC);
    // Every round tries a direct write and a UserDefaults change, yet the count must stay at 1.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(AppPaths::writeFileAtomically(path, "after " + std::to_string(i)));
        UserDefaults::standard().setString("storageFullTest", std::to_string(i));
    }
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(contentsOf(path), "before");

    AppPaths::failWritesForTests(0);
    EXPECT_TRUE(AppPaths::writeFileAtomically(path, "after"));
    EXPECT_EQ(contentsOf(path), "after");
    EXPECT_EQ(notices.count(), 1);
}

TEST(StorageFull, OtherWriteFailuresAreNoNoticeOfAFullDisk)
{
    for (const int error : {EIO, EACCES, EROFS}) {
        // A new object per error: its end clears the forced error before the next turn.
        FullNotices notices;
        AppPaths::failWritesForTests(error);
        EXPECT_FALSE(AppPaths::writeFileAtomically(AppPaths::documentPath("storage-full-test.txt"), "x"));
        EXPECT_EQ(notices.count(), 0) << error;
    }
    FullNotices notices;
    // A used-up quota counts as a full disk, just as ENOSPC does.
    AppPaths::failWritesForTests(EDQUOT);
    EXPECT_FALSE(AppPaths::writeFileAtomically(AppPaths::documentPath("storage-full-test.txt"), "x"));
    EXPECT_EQ(notices.count(), 1);
}
