#include "TestEnvironment.h"

#include "basic/LinkTimings.h"

#include "util/AppState.h"
#include "util/LocalizedStrings.h"
#include "util/MainQueue.h"
#include "util/PumpedMainQueue.h"
#include "util/Settings.h"
#include "util/UserDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {
// Never freed: worker threads (the web transport, the global queue) may still be inside
// post() at process exit. A global pointer keeps it reachable for leak checkers.
PumpedMainQueue* g_mainQueue = nullptr;
std::string g_tempRoot;
}

PumpedMainQueue& TestEnvironment::mainQueue() { return *g_mainQueue; }

std::string TestEnvironment::tempRoot() { return g_tempRoot; }

void TestEnvironment::setUpFolders()
{
    if (!g_tempRoot.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "norvo-air-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    g_tempRoot = pattern;
    setenv("XDG_CONFIG_HOME", (g_tempRoot + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_tempRoot + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_tempRoot + "/cache").c_str(), 1);
    // The owner-only runtime folder (recordings); mkdtemp made the root 0700 already.
    setenv("XDG_RUNTIME_DIR", g_tempRoot.c_str(), 1);
}

void TestEnvironment::setUp()
{
    setUpFolders();
    setenv("LANG", "en_US.UTF-8", 1);
    // These outrank LANG; a developer's own locale must not change what tests see.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // Every login searches the LAN; a search that hears no unit would listen its full
    // passes (12 s). Units of the tests answer within the scaled passes' floor.
    LinkTimings::setLanSearchScaleForTests(0.01);
    g_mainQueue = new PumpedMainQueue();
    MainQueue::install(g_mainQueue);
    reset();
}

void TestEnvironment::reset()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_tempRoot + "/data", ignored);
    std::filesystem::remove_all(g_tempRoot + "/config", ignored);
    Settings::shared().reload();
    Settings::shared().set("interface", "language", "en");
    UserDefaults::standard().reload();
    LocalizedStrings::reload();
    AppState::shared().reset();
}

void TestEnvironment::tearDown()
{
    MainQueue::install(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(g_tempRoot, ignored);
    g_tempRoot.clear();
}
