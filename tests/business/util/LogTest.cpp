/*
 * Checks the process-wide log at both its ends: the capture callback, which has an accepted line
 * by the time the log call returns, and stderr, which a writer thread serves later. Tests of
 * stderr therefore call Log::flush() before they read what gtest caught. Level, secrets and
 * capture belong to the whole process, so tests that change the level or the capture set them
 * back.
 */
#include "util/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

class Capture {
public:
    Capture()
    {
        // The callback holds this, so the object must stay in place while it is registered; the
        // destructor takes it out before the members go. The mutex is needed because lines come in
        // from several threads.
        Log::setCapture([this](Log::Level level, const std::string& line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(level, line);
        });
    }
    ~Capture() { Log::setCapture(nullptr); }
    std::string last()
    {
        std::lock_guard lock(mutex);
        return lines.empty() ? std::string() : lines.back().second;
    }
    std::mutex mutex;
    std::vector<std::pair<Log::Level, std::string>> lines;
};

}  // namespace

TEST(Log, FormatsPrintfStyle)
{
    Capture capture;
    Log::info("%s start.", "loginWithName");
    EXPECT_EQ(capture.last(), "loginWithName start.");
    // With brackets and number the line has 2008 characters, so a short fixed buffer would show as
    // a cut end.
    const std::string longText(2000, 'x');
    Log::info("[%s] %d", longText.c_str(), 40017);
    EXPECT_EQ(capture.last(), "[" + longText + "] 40017");
}

TEST(Log, MasksRegisteredSecretsInCaptureAndOnStderr)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    Log::addSecret("s3cr3t-session");
    Log::addSecret("s3cr3t");       // contained in the longer one: the longer one wins
    Log::addSecret("1");            // too short: ignored
    Log::addSecret("780");          // too short: ignored
    const Case cases[] = {
        {"session=s3cr3t-session;", "session=***;"},
        {"pass s3cr3t and s3cr3t", "pass *** and ***"},
        {"code 40001 at 17:80", "code 40001 at 17:80"},
        {"s3cr3ts3cr3t", "******"},
    };
    Capture capture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Started anew for each case, so that the lines of earlier cases cannot satisfy the
        // search.
        testing::internal::CaptureStderr();
        Log::warn("%s", c.line);
        Log::flush();
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(capture.last(), c.expected);
        EXPECT_NE(stderrText.find(c.expected), std::string::npos) << stderrText;
        EXPECT_EQ(stderrText.find("s3cr3t"), std::string::npos) << stderrText;
    }
}

TEST(Log, LinesBelowTheLevelAreDropped)
{
    Capture capture;
    Log::setLevel(Log::Level::Warn);
    Log::info("quiet");
    Log::debug("quieter");
    Log::error("loud");
    Log::setLevel(Log::Level::Debug);
    Log::debug("debug now shown");
    // Set to Info before the assertion, which on failure would otherwise leave the level changed
    // for later tests.
    Log::setLevel(Log::Level::Info);
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], std::make_pair(Log::Level::Error, std::string("loud")));
    EXPECT_EQ(capture.lines[1], std::make_pair(Log::Level::Debug, std::string("debug now shown")));
}

TEST(Log, ConcurrentLoggingKeepsLinesWhole)
{
    Log::addSecret("token-abcdef");
    Capture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                Log::info("thread %d line %d token-abcdef", t, i);
                // Adds a secret halfway while the other threads log, so masking must stand a
                // change to the set.
                if (i == 100)
                    Log::addSecret("another-secret-" + std::to_string(t));
            }
        });
    for (auto& thread : threads)
        thread.join();
    // 4 threads with 200 lines each. The threads are joined, so lines is read without its mutex.
    ASSERT_EQ(capture.lines.size(), 800u);
    for (const auto& [level, line] : capture.lines) {
        EXPECT_EQ(line.rfind("thread ", 0), 0u);
        EXPECT_NE(line.find(" ***"), std::string::npos) << line;
    }
}

TEST(Log, LinesFromManyThreadsReachStderrWholeAndInOrderPerThread)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::info("writer %d line %d end", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    Log::flush();
    std::istringstream written(testing::internal::GetCapturedStderr());
    // next[t] is the line number expected next from thread t. A lost, repeated or swapped line
    // breaks the run, and a mixed one fails to parse or lacks its end.
    std::vector<int> next(kThreads, 0);
    std::string line;
    int total = 0;
    while (std::getline(written, line)) {
        const auto at = line.find("writer ");
        if (at == std::string::npos)
            continue;
        int t = -1;
        int i = -1;
        char end[4] = {};
        ASSERT_EQ(std::sscanf(line.c_str() + at, "writer %d line %d %3s", &t, &i, end), 3) << line;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_STREQ(end, "end") << line;
        EXPECT_EQ(i, next[t]) << line;  // one thread's lines keep their order
        next[t] = i + 1;
        ++total;
    }
    EXPECT_EQ(total, kThreads * kLines);
}

TEST(Log, StderrLinesCarryTimeLevelAndTheLoggingThread)
{
    testing::internal::CaptureStderr();
    Log::warn("stamped line");
    Log::flush();
    const std::string written = testing::internal::GetCapturedStderr();
    const auto at = written.find("stamped line");
    ASSERT_NE(at, std::string::npos) << written;
    // Cuts out what precedes the text on its line. On the very first line rfind gives npos, and
    // npos + 1 wraps to 0, so the start and the length still come out right.
    const std::string line = written.substr(written.rfind('\n', at) + 1, at - written.rfind('\n', at) - 1);
    // "YYYY-MM-DD HH:MM:SS.mmm [warning] [<thread id>] "
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    char level[16] = {};
    unsigned long thread = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d [%15[a-z]] [%lu]", &year, &month, &day, &hour, &minute,
                          &second, &millis, level, &thread),
              9)
        << line;
    EXPECT_STREQ(level, "warning");
    // The id must be that of the thread that logged, not of the writer thread.
    EXPECT_EQ(thread, static_cast<unsigned long>(::gettid()));
}

// Lines logged inside a hold are captured at once but written only when the outermost hold
// closes, in their order, each with the time it was logged at.
TEST(Log, HeldLinesAreWrittenWhenTheOutermostHoldClosesInTheirOrder)
{
    Capture capture;
    testing::internal::CaptureStderr();
    std::string writtenInside;
    {
        const Log::HoldLines outer;
        Log::info("held one");
        {
            const Log::HoldLines inner;
            Log::warn("held two");
        }
        // The inner hold has closed by now, yet only the capture has the line.
        EXPECT_EQ(capture.last(), "held two");
        // A flush must not write held lines either. gtest allows one stderr capture at a time, so
        // this one is read and a new one started for what follows.
        Log::flush();
        writtenInside = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        Log::info("held three");
    }
    Log::flush();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(writtenInside.find("held"), std::string::npos) << writtenInside;
    const auto one = written.find("[info] [" + std::to_string(::gettid()) + "] held one");
    const auto two = written.find("[warning] [" + std::to_string(::gettid()) + "] held two");
    const auto three = written.find("held three");
    ASSERT_NE(one, std::string::npos) << written;
    ASSERT_NE(two, std::string::npos) << written;
    ASSERT_NE(three, std::string::npos) << written;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    // Without a hold a line goes to the writer at once again.
    testing::internal::CaptureStderr();
    Log::info("not held");
    Log::flush();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not held"), std::string::npos);
}

TEST(Log, ForkedChildWritesItsOwnLines)
{
    testing::internal::CaptureStderr();
    Log::info("parent before fork");
    // fork copies only the calling thread. The child writes to the same captured stderr, and ends
    // with _exit so that it neither goes on with the tests nor runs exit handlers copied from the
    // parent.
    const pid_t child = ::fork();
    if (child == 0) {
        // The writer thread stayed in the parent; the child's lines must still come out.
        Log::info("child line");
        Log::flush();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Log::flush();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("child line"), std::string::npos) << written;
    EXPECT_NE(written.find("parent before fork"), std::string::npos) << written;
}

TEST(Log, OffDropsEveryLevelAndIsEnabledFollowsTheLevel)
{
    Capture capture;
    Log::setLevel(Log::Level::Off);
    EXPECT_FALSE(Log::isEnabled(Log::Level::Error));
    Log::error("never");
    Log::setLevel(Log::Level::Info);
    EXPECT_FALSE(Log::isEnabled(Log::Level::Debug));
    EXPECT_TRUE(Log::isEnabled(Log::Level::Info));
    EXPECT_TRUE(Log::isEnabled(Log::Level::Error));
    EXPECT_FALSE(Log::isEnabled(Log::Level::Off));
    EXPECT_TRUE(capture.lines.empty());
}

TEST(Log, PeerTextCannotStartALineOfItsOwn)
{
    Capture capture;
    testing::internal::CaptureStderr();
    // What follows the newline has the shape of a stamped line. With the newline escaped it stays
    // inside the line that quotes it.
    const std::string fromPeer = "ok\n2030-01-01 00:00:00.000 [error] [1] forged";
    Log::info("reply name: %s", fromPeer.c_str());
    Log::flush();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(capture.last(), "reply name: ok\\n2030-01-01 00:00:00.000 [error] [1] forged");
    EXPECT_EQ(written.find("\n2030-01-01"), std::string::npos) << written;
    EXPECT_NE(written.find("ok\\n2030"), std::string::npos) << written;
}

TEST(LogDeathTest, LinesLoggedBeforeAnAbortAreWrittenOnceFlushed)
{
    // A fresh process, so that its lines go through its own writer thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // abort() runs no exit handlers or destructors, so flush() alone has to get the line out. The
    // pattern is matched against the stderr of the dying process.
    EXPECT_DEATH(
        {
            Log::error("last words before the abort");
            Log::flush();
            std::abort();
        },
        "last words before the abort");
}

// A capture usually refers to its owner, which goes away right after replacing it: the
// replacement returns only once another thread's line inside the old capture is done.
TEST(Log, ReplacingTheCaptureWaitsForALineInsideIt)
{
    // Order of events: logger enters the capture and waits in it, replacer swaps the capture and
    // must block, this thread notices the swap and releases logger. finished is then set before
    // replacer may read it.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool finished = false;
    std::atomic<int> probes{0};
    Log::setCapture([&](Log::Level, const std::string& line) {
        // Other lines are only counted, so that a probe does not wait for the release that this
        // thread gives later.
        if (line != "hold") {
            probes.fetch_add(1);
            return;
        }
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        finished = true;
    });
    std::thread logger([] { Log::info("hold"); });
    {
        std::unique_lock lock(mutex);
        // Without this the replacement could come before logger is inside, and there would be
        // nothing to wait for.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    bool finishedWhenReplaced = false;
    std::thread replacer([&] {
        Log::setCapture(nullptr);
        std::lock_guard lock(mutex);
        finishedWhenReplaced = finished;
    });
    // Once a line logged here no longer reaches the old capture, the replacer is past the swap.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool swapped = false;
    // A probe that leaves the count unchanged did not reach the old capture. Releasing before that
    // could let logger finish by itself, and the test would prove nothing. The deadline turns a
    // swap that does not show into a failure.
    while (!swapped && std::chrono::steady_clock::now() < deadline) {
        const int before = probes.load();
        Log::info("probe");
        swapped = probes.load() == before;
    }
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    replacer.join();
    logger.join();
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(finishedWhenReplaced);
}
