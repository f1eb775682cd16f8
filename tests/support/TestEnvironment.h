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

    static void setUp();
    static void tearDown();
};
