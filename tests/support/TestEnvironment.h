#pragma once

#include <string>

class PumpedMainQueue;

// The state every test process starts from (set up by the shared test main).
class TestEnvironment {
public:
    // The main queue installed on the test's main thread.
    static PumpedMainQueue& mainQueue();
    // A fresh temporary folder for this process; XDG_CONFIG_HOME, XDG_DATA_HOME and
    // XDG_CACHE_HOME point below it.
    static std::string tempRoot();
    // Empties the data folder and drops in-memory settings overrides and cached defaults.
    static void reset();

    // The temporary folder and the XDG variables that point below it (the runtime folder among
    // them), before anything looks them up: a test main that makes its QApplication before
    // setUp() calls it first. setUp() makes them when they are not made yet.
    static void setUpFolders();
    static void setUp();
    static void tearDown();
};
