#pragma once

#include <string>

// Where the business code's calls that hold up their caller ran (a pause, a wait): each such
// call is noted under its name as it is made, and tests read whether the main thread ever made
// it. The main thread must never be held up; where the time goes is for the benchmarks. Costs
// a lock and a counter per call. Any thread.
class BlockingCalls {
public:
    BlockingCalls() = delete;

    // Called by the code that is about to hold up its caller.
    static void note(const char* call);

    // Calls made since the last reset, and those among them on the main thread.
    static int made(const std::string& call);
    static int madeOnMainThread(const std::string& call);
    // Forgets every count.
    static void resetForTests();
};
