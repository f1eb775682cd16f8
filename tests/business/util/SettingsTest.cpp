/*
 * Checks where a setting's value comes from: an override made with set() comes first, then
 * settings.ini in the configuration directory, then the built-in default. Settings::shared() is
 * one object used by all the tests, and reload() reads the file again and drops the overrides. The
 * environment variables and the log capture belong to the whole process too, so tests that change
 * them set them back at the end. The rest covers values and files that cannot be used, which must
 * lead to defaults and a message.
 */
#include "TestEnvironment.h"
#include "util/AppPaths.h"
#include "util/Log.h"
#include "util/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

namespace {

void writeSettingsFile(const std::string& contents)
{
    std::filesystem::create_directories(AppPaths::configDirectory());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // reload() reads the file.
    std::ofstream(AppPaths::configDirectory() + "/settings.ini") << contents;
    Settings::shared().reload();
}

// Collects log lines of level Warn and above for as long as it lives. The capture holds this
// object's address, so the destructor has to remove it.
class CapturedLog {
public:
    CapturedLog()
    {
        Log::setCapture([this](Log::Level level, const std::string& line) {
            if (level >= Log::Level::Warn)
                warnings += line + "\n";
        });
    }
    ~CapturedLog() { Log::setCapture(nullptr); }
    std::string warnings;
};

}  // namespace

TEST(Settings, BuiltInDefaultsWithoutAFile)
{
    Settings& s = Settings::shared();
    s.reload();
    EXPECT_EQ(s.cloudHost(), "cloud.norvo-air.example");
    EXPECT_EQ(s.cloudPort(), 80);
    EXPECT_EQ(s.cloudScheme(), "http");
    // Port 80 is the default of http, so the address leaves it out.
    EXPECT_EQ(s.cloudBaseAddress(), "http://cloud.norvo-air.example");
    EXPECT_EQ(s.relayDefaultPort(), 56801);
    EXPECT_EQ(s.unitPort(), 56800);
    EXPECT_EQ(s.modulePassword(), "780915");
    EXPECT_EQ(s.discoveryPort(), 7083);
    EXPECT_EQ(s.discoveryBroadcastAddress(), "255.255.255.255");
    EXPECT_EQ(s.moduleHost(), "192.168.0.1");
    EXPECT_EQ(s.modulePort(), 56797);
    EXPECT_EQ(s.demoAccountName(), "NorvoVirtual");
    EXPECT_EQ(s.demoAccountPassword(), "780915");
    EXPECT_EQ(s.wifiInterface(), "wlan0");
    // For a section that does not exist, the caller's own fallback is the answer.
    EXPECT_EQ(s.text("nosuch", "key", "fallback"), "fallback");
    EXPECT_EQ(s.integer("nosuch", "key", 7), 7);
}

TEST(Settings, FileValuesReplaceDefaultsAndOverridesReplaceFileValues)
{
    writeSettingsFile("[cloud]\nhost=127.0.0.1\nport=8080\n\n[unit]\nport=56900\n"
                      "[feature]\nspeech_id=abc\n");
    Settings& s = Settings::shared();
    EXPECT_EQ(s.cloudHost(), "127.0.0.1");
    EXPECT_EQ(s.cloudPort(), 8080);
    EXPECT_EQ(s.unitPort(), 56900);
    EXPECT_EQ(s.relayDefaultPort(), 56801);  // not in the file: default
    // A key without an accessor of its own can still be read by section and name.
    EXPECT_EQ(s.text("feature", "speech_id"), "abc");

    s.set("cloud", "port", "9090");
    EXPECT_EQ(s.cloudPort(), 9090);
    EXPECT_EQ(s.cloudBaseAddress(), "http://127.0.0.1:9090");

    s.reload();  // drops the override, keeps the file
    EXPECT_EQ(s.cloudPort(), 8080);
}

TEST(Settings, UnreadableValuesFallBackToDefaultsWithAWarning)
{
    // Made before the file is written, because writeSettingsFile() also reloads and warnings from
    // that step have to be caught too.
    CapturedLog log;
    writeSettingsFile("[unit]\nport=fifty\n");
    EXPECT_EQ(Settings::shared().unitPort(), 56800);
    EXPECT_NE(log.warnings.find("[unit] port is not a number"), std::string::npos);

    // Here the whole file is unusable, not just one value. The warnings add up over both halves of
    // the test, so this half looks for a different message.
    writeSettingsFile("this is not an ini file\n");
    EXPECT_EQ(Settings::shared().cloudHost(), "cloud.norvo-air.example");
    EXPECT_NE(log.warnings.find("cannot read"), std::string::npos);
}

TEST(Settings, CloudBaseAddressLeavesOutTheSchemesDefaultPort)
{
    struct Case {
        const char* scheme;  // nullptr: not set
        const char* port;    // nullptr: not set
        const char* host;
        const char* expected;
    };
    // Which port is left out depends on the scheme: https drops 443 but keeps 80. With https and
    // no port set, none is written. The scheme is matched without regard to case and written in
    // lower case, and an IPv6 host gets brackets so that its colons are not taken for the port's.
    const Case cases[] = {
        {nullptr, nullptr, "h.example", "http://h.example"},
        {"http", "80", "h.example", "http://h.example"},
        {"http", "8080", "h.example", "http://h.example:8080"},
        {"https", nullptr, "h.example", "https://h.example"},
        {"https", "443", "h.example", "https://h.example"},
        {"https", "80", "h.example", "https://h.example:80"},
        {"HTTPS", "8443", "h.example", "https://h.example:8443"},
        {"http", "8080", "::1", "http://[::1]:8080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme ? c.scheme : "-") + " " + (c.port ? c.port : "-"));
        // Drops the overrides of the previous case; otherwise a nullptr row, which sets nothing,
        // would inherit its scheme or port.
        Settings::shared().reload();
        if (c.scheme)
            Settings::shared().set("cloud", "scheme", c.scheme);
        if (c.port)
            Settings::shared().set("cloud", "port", c.port);
        Settings::shared().set("cloud", "host", c.host);
        EXPECT_EQ(Settings::shared().cloudBaseAddress(), c.expected);
    }
}

TEST(Settings, UnknownSchemeFallsBackToHttpWithAWarning)
{
    CapturedLog log;
    Settings::shared().set("cloud", "scheme", "ftp");
    EXPECT_EQ(Settings::shared().cloudScheme(), "http");
    EXPECT_EQ(Settings::shared().cloudBaseAddress(), "http://cloud.norvo-air.example");
    EXPECT_NE(log.warnings.find("\"ftp\" is not http or https"), std::string::npos);
}

TEST(Settings, InterfaceLanguageFollowsTheLocaleWhenNotConfigured)
{
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* expected;
    };
    // The region matters only for some languages: zh_CN and zh_SG give zh-Hans while zh_TW falls
    // to en, and es_MX has its own entry while es_ES gives plain es. A language not offered, such
    // as de, gives en.
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", "zh-Hans"},
        {nullptr, "zh_SG", "zh-Hans"},
        {nullptr, "zh_TW.UTF-8", "en"},
        {nullptr, "es_MX.UTF-8", "es-MX"},
        {nullptr, "es_ES.UTF-8", "es"},
        {nullptr, "it_IT.UTF-8", "it"},
        {nullptr, "ru_RU.UTF-8", "ru"},
        {nullptr, "fr_CA.UTF-8", "fr"},
        {nullptr, "en_GB.UTF-8", "en"},
        {nullptr, "de_DE.UTF-8", "en"},
        {nullptr, "C", "en"},
        {nullptr, nullptr, "en"},
        {"fr_FR.UTF-8", "zh_CN.UTF-8", "fr"},  // LC_ALL outranks LANG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lang ? c.lang : "-"));
        // nullptr removes the variable, which is not the same as setting it to empty text. The
        // final 1 lets setenv() replace the value left by the previous case.
        c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        Settings::shared().set("interface", "language", "");
        EXPECT_EQ(Settings::shared().interfaceLanguage(), c.expected);
    }
    // Later tests run in the same process, so they must not inherit the last case's locale.
    unsetenv("LC_ALL");
    setenv("LANG", "en_US.UTF-8", 1);
}

TEST(Settings, ConfiguredInterfaceLanguageWins)
{
    // A locale that would give "ru" by itself, so the zh-Hans expected below can only come from
    // the file.
    setenv("LANG", "ru_RU.UTF-8", 1);
    writeSettingsFile("[interface]\nlanguage=zh-Hans\n");
    EXPECT_EQ(Settings::shared().interfaceLanguage(), "zh-Hans");
    setenv("LANG", "en_US.UTF-8", 1);
}

TEST(Settings, PasswordsAreRegisteredAsLogSecrets)
{
    Settings::shared().set("unit", "module_password", "654321");
    // Called only for its side effect: reading the password is what makes the log treat the value
    // as a secret.
    Settings::shared().modulePassword();
    std::string line;
    Log::setCapture([&](Log::Level, const std::string& text) { line = text; });
    Log::info("module password %s", "654321");
    // The capture refers to the local variable line and must be gone before that goes out of
    // scope.
    Log::setCapture(nullptr);
    // The secret came in as a %s argument and not in the format, so the masking has to work on the
    // finished text.
    EXPECT_EQ(line, "module password ***");
}

// A settings file that cannot be read as settings is named, left as it is, and its values go
// unused; a path that is not a regular file is refused without being read, so a FIFO there
// never holds the start up.
TEST(Settings, AnUnreadableSettingsFileIsNamedAndLeftAsItIs)
{
    const std::string path = AppPaths::configDirectory() + "/settings.ini";
    struct Case {
        const char* name;
        // Puts the unusable thing at path. It returns void, which ASSERT_EQ needs inside a lambda.
        std::function<void()> make;
        const char* reason;
    };
    // The oversized file starts with a valid section and host, followed by 1 << 20 filler
    // characters (1 MiB). A reader that ignored the size could pick up "x" as the host.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "not a regular file"},
        {"bytes that are not INI", [&] { std::ofstream(path) << "\x01\x02[cloud\nhost = elsewhere\n\xff\xfe"; }, ""},
        {"a file far larger than settings", [&] { std::ofstream(path) << "[cloud]\nhost = x\n" << std::string(1 << 20, '#'); },
         "larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(AppPaths::configDirectory());
        // Clears whatever the previous case left, which may be a FIFO, a folder or a file;
        // mkfifo() fails if the path already exists.
        std::filesystem::remove_all(path);
        c.make();
        Settings::shared().reload();
        const std::string problem = Settings::shared().fileProblem();
        EXPECT_NE(problem.find(path), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        // The default shows that nothing was taken from the bad file, not even the host lines that
        // two of the cases contain.
        EXPECT_EQ(Settings::shared().cloudHost(), "cloud.norvo-air.example");
        // Reporting a problem must not delete or rename what the user has at that path.
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::filesystem::remove_all(path);
    writeSettingsFile("[cloud]\nhost = cloud.example.test\n");
    // A successful reload also has to clear the problem left by the last case.
    EXPECT_EQ(Settings::shared().fileProblem(), "");
    EXPECT_EQ(Settings::shared().cloudHost(), "cloud.example.test");
    std::filesystem::remove_all(path);
    // Without this the shared object would keep the values of the file just removed. A missing
    // file is not reported as a problem.
    Settings::shared().reload();
    EXPECT_EQ(Settings::shared().fileProblem(), "");
}
