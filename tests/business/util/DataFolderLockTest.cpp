// The claim on the data folder: one holder at a time, across processes, and gone with the
// process that held it however it ended.
#include "util/DataFolderLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DataFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("data-folder-lock-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(DataFolderLockTest, OneHolderAtATimeAndTheFolderIsFreeAgainOnceItGoes)
{
    {
        DataFolderLock first(folder.string());
        EXPECT_EQ(first.status(), DataFolderLock::Status::Held);
        DataFolderLock second(folder.string());
        EXPECT_EQ(second.status(), DataFolderLock::Status::InUse);
        EXPECT_TRUE(std::filesystem::exists(folder / DataFolderLock::kFileName));
    }
    DataFolderLock again(folder.string());
    EXPECT_TRUE(again.held());
    EXPECT_EQ(DataFolderLock((folder / "missing").string()).status(), DataFolderLock::Status::Failed);
}

TEST_F(DataFolderLockTest, AnotherProcessHoldingTheFolderRefusesThisOneUntilItIsKilled)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DataFolderLock held(folder.string());
        const char answer = held.held() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(DataFolderLock(folder.string()).status(), DataFolderLock::Status::InUse);
    // Killed without a chance to clean up: the folder is free all the same.
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(DataFolderLock(folder.string()).held());
}

}  // namespace
