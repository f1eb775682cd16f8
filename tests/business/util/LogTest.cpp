#include "util/Log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

class Capture {
public:
    Capture()
    {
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
        testing::internal::CaptureStderr();
        Log::warn("%s", c.line);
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
                if (i == 100)
                    Log::addSecret("another-secret-" + std::to_string(t));
            }
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(capture.lines.size(), 800u);
    for (const auto& [level, line] : capture.lines) {
        EXPECT_EQ(line.rfind("thread ", 0), 0u);
        EXPECT_NE(line.find(" ***"), std::string::npos) << line;
    }
}
