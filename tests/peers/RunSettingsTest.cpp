// The run command's settings file for the app: the stand-ins' own sections, then what the run
// keeps of the user's own settings file (scripts/standins.sh), read back with the app's own
// settings reader.
#include "TestEnvironment.h"
#include "util/AppPaths.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kStandinHost = "127.0.0.1";
constexpr const char* kLeak = "leaked";

// Writes the run's settings file as scripts/run.sh does, the user's own file given; its text.
std::string writeRunSettings(const std::string& ownText)
{
    const std::string ownFile = TestEnvironment::tempRoot() + "/own-settings.ini";
    std::ofstream(ownFile, std::ios::binary) << ownText;
    std::filesystem::create_directories(AppPaths::configDirectory());
    const std::string runFile = AppPaths::configDirectory() + "/settings.ini";
    std::filesystem::remove(runFile);
    // The stand-ins' own settings come first, as the run command writes them.
    static constexpr const char* kScript =
        "CLOUD_PORT=18080 RELAY_PORT=18081; source \"$1/scripts/standins.sh\"; "
        "write_run_settings \"$2\" \"$3\" \"\" \"[semantics]\" \"host=$4\"";
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("bash", "bash", "-c", kScript, "run-settings", AIR_SOURCE_DIR, runFile.c_str(), ownFile.c_str(),
                 kStandinHost, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(runFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// However a section of the stand-ins is spelled in the user's file, none of its keys reaches
// the run's settings, where the app would take them for the stand-ins' or for another
// section's; the user's other sections stay, as the app reads them.
TEST(RunSettings, TheStandinsSectionsOfTheUsersFileAreLeftOutHoweverTheyAreWritten)
{
    const struct {
        const char* header;
        const char* lineEnd;
    } cases[] = {
        {"[semantics]", "\n"},
        {"[semantics ]", "\n"},
        {"[ semantics]", "\n"},
        {"[Semantics]", "\n"},
        {"[SPEECH]", "\n"},
        {"[semantics]", "\r\n"},
        {"[semantics] # my own service", "\n"},
        {"  [cloud]\t; the real one", "\r\n"},
        {"[ Relay ] # x", "\r\n"},
        {"[semantics", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "header \"" << c.header << "\"" << (std::string(c.lineEnd) == "\r\n" ? " CRLF" : ""));
        std::string own;
        for (const char* line : {"[interface] # the language I read", "language=fr", c.header, "host=leaked.example",
                                 "communication_password=leaked-secret", "[setup]", "default_city_name = Paris"}) {
            own += line;
            own += c.lineEnd;
        }
        const std::string written = writeRunSettings(own);
        EXPECT_EQ(written.find(kLeak), std::string::npos) << written;

        Settings& settings = Settings::shared();
        settings.reload();
        EXPECT_EQ(settings.fileProblem(), "");
        EXPECT_EQ(settings.text("semantics", "host"), kStandinHost);
        EXPECT_EQ(settings.text("semantics", "communication_password"), "");
        EXPECT_EQ(settings.cloudHost(), kStandinHost);
        EXPECT_EQ(settings.text("interface", "language"), "fr");
        EXPECT_EQ(settings.text("setup", "default_city_name"), "Paris");
    }
}
