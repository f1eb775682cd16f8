/*
 * Checks the cleaning of log lines: registered secrets become ***, and control characters become
 * visible escapes so that a line stays one line. Further tests cover many secrets at once, and
 * secrets added while other threads clean. Each redactor keeps its own set of secrets.
 */
#include "util/LogRedactor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

TEST(LogRedactor, MasksSecretsAndEscapesControlCharacters)
{
    struct Case {
        // std::string and not const char*, which would end the case with a NUL byte at that byte.
        std::string line;
        std::string expected;
    };
    LogRedactor redactor;
    for (const char* secret : {"s3cr3t-session", "s3cr3t", "abcd1234", "1234wxyz", "\xE5\xAF\x86\xE7\xA0\x81pw", "780"})
        redactor.addSecret(secret);
    // s3cr3t is also the start of s3cr3t-session, yet the longer one is masked as a whole.
    // Adjacent secrets give a mask each, whereas the overlapping abcd1234 and 1234wxyz merge into
    // one. The split literal keeps the hex escape \x9B from taking in the digits 31.
    const Case cases[] = {
        {"session=s3cr3t-session;", "session=***;"},
        {"pass s3cr3t and s3cr3t", "pass *** and ***"},
        {"s3cr3ts3cr3t", "******"},
        // Overlapping secrets: no byte of either stays readable.
        {"[abcd1234wxyz]", "[***]"},
        {"1234wxy", "1234wxy"},
        {"\xE5\xAF\x86\xE7\xA0\x81pw!", "***!"},
        {"code 780 at 17:80", "code 780 at 17:80"},  // too short to be a secret
        {"two\nlines", "two\\nlines"},
        {"cr\rtab\tnul"s + '\0' + "end", "cr\\rtab\\tnul\\x00end"},
        {"\x1b[2Jclear\x7f", "\\x1b[2Jclear\\x7f"},
        {"c1 \xC2\x9B" "31m", "c1 \\u009b31m"},
        {"\xC2\xA0nbsp \xE4\xB8\xAD", "\xC2\xA0nbsp \xE4\xB8\xAD"},  // printable UTF-8 stays as it is
        {"s3cr3t\ns3cr3t", "***\\n***"},
        {"", ""},
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(redactor.clean(c.line), c.expected);
    }
}

TEST(LogRedactor, ManySecretsAreAllMasked)
{
    LogRedactor redactor;
    std::vector<std::string> secrets;
    for (int i = 0; i < 2000; ++i) {
        secrets.push_back("session-" + std::to_string(i * 7919) + "-end");
        redactor.addSecret(secrets.back());
    }
    for (int i = 0; i < 2000; i += 137) {
        SCOPED_TRACE(secrets[i]);
        EXPECT_EQ(redactor.clean("id=" + secrets[i] + "."), "id=***.");
    }
    // The secrets share the start session-, and their numbers are multiples of 7919. 1 is none, so
    // these near matches must stay readable.
    EXPECT_EQ(redactor.clean("session-1-end session-"), "session-1-end session-");
}

TEST(LogRedactor, SecretsAddedWhileOtherThreadsCleanAreSeenAfterwards)
{
    LogRedactor redactor;
    redactor.addSecret("first-secret");
    std::vector<std::thread> threads;
    std::atomic<bool> leaked{false};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (redactor.clean("x first-secret y").find("first") != std::string::npos)
                    leaked = true;
        });
    for (int i = 0; i < 50; ++i)
        redactor.addSecret("added-" + std::to_string(i) + "-secret");
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(leaked.load());
    EXPECT_EQ(redactor.clean("added-49-secret"), "***");
    // Two redactors keep their own secrets, also on one thread.
    LogRedactor other;
    // Would fail if data kept per thread were used without regard to the redactor it belongs to.
    EXPECT_EQ(other.clean("first-secret"), "first-secret");
    EXPECT_EQ(redactor.clean("first-secret"), "***");
}
