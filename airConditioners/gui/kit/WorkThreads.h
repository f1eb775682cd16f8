#pragma once

#include <string>

// Where the work that must never hold the screen ran: a decoder, a parser or a reader of
// outside bytes notes each of its runs under its name as it starts, and tests read whether
// the main thread ever ran it. Tests may also close a work's gate: its later runs wait there,
// on whichever thread runs them, until the gate opens, so that a test can see the screen
// answer while the work is under way. A run held on the main thread could never see the
// gate opened: it goes on after kGateBoundSeconds, and the test that held it fails instead of
// hanging. Costs a lock and a counter per run. Any thread.
class WorkThreads {
public:
    static constexpr int kGateBoundSeconds = 20;

    WorkThreads() = delete;

    // Called by the work as it starts.
    static void note(const char* work);

    // Runs of the work since the last reset, and those among them on the main thread.
    static int runs(const std::string& work);
    static int runsOnMainThread(const std::string& work);
    // Runs of the work since the last reset on threads of that name: the system's name of the
    // thread, which a QThread takes from its object name as it starts (Qt's pool names its threads
    // "Thread (pooled)"; the app's worker queue leaves its threads the process's name).
    static int runsOnThreadNamed(const std::string& work, const std::string& threadName);
    // Runs of the work waiting at its closed gate now.
    static int held(const std::string& work);

    static void closeGateForTests(const std::string& work);
    static void openGateForTests(const std::string& work);
    // Forgets every count and opens every gate.
    static void resetForTests();
};
