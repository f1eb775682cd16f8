#pragma once

#include <atomic>
#include <chrono>

// Every long wait and interval of the unit links, the relay link and the unit
// monitor, named once. Tests shrink them all together through
// setScaleForTests() (the LAN search through its own hook); production never
// calls them, so the values below are the ones that run. Counts (attempts,
// rounds) are not scaled.
class LinkTimings {
public:
    using Duration = std::chrono::milliseconds;

    LinkTimings() = delete;

    // Relay link: heart thread cycle.
    static Duration relayHeartSleep() { return scaled(60'000); }
    static Duration relayAnswerWait() { return scaled(15'000); }
    static Duration relayAfterCheckSleep() { return scaled(45'000); }
    // Relay link: reader thread.
    static Duration relayReaderPoll() { return scaled(1'000); }
    static Duration relayReaderRetryPause() { return scaled(5'000); }
    static Duration relayReaderBadSocketPause() { return scaled(500); }
    static Duration relayReadErrorPause() { return scaled(100); }

    // Unit link: report thread.
    static Duration unitReportPoll() { return scaled(1'000); }
    static constexpr int unitReconnectAttempts = 20;
    static Duration unitReconnectPause() { return scaled(100); }
    static Duration unitBackgroundPause() { return scaled(5'000); }
    static Duration unitAfterWaitPause() { return scaled(1); }
    // Unit commands: the repeat of a successfully sent command.
    static Duration unitSecondSendDelay() { return scaled(100); }
    // Demo purifier: the delayed answer of a non-power command.
    static Duration demoPurifierAnswerDelay() { return scaled(300); }
    // Unit commands: the answer to a refused command, and the pause of a caller that issued
    // a command to a unit without a LAN link.
    static Duration unitRefusalAnswerDelay() { return scaled(100); }
    static Duration unitRelayIssuePause() { return scaled(250); }

    // LAN search after a login: the listening time of each pass; the search ends after the
    // first pass that heard a unit. It has its own test scale, as every test that logs in
    // runs it while most keep the links' real intervals; scaled, it never drops under a floor
    // in which units on the same host surely answer, so a test's units are still found on a
    // busy machine.
    static constexpr int lanSearchPasses = 3;
    static Duration lanSearchPass(int pass)
    {
        constexpr long long kPassMs[lanSearchPasses] = {3'000, 4'000, 5'000};
        constexpr long long kFloorMs = 400;
        const long long ms = kPassMs[pass < 0 ? 0 : (pass < lanSearchPasses ? pass : lanSearchPasses - 1)];
        const double f = searchScale().load(std::memory_order_relaxed);
        if (f == 1.0)
            return Duration(ms);
        const auto value = static_cast<long long>(static_cast<double>(ms) * f);
        return Duration(value < kFloorMs ? kFloorMs : value);
    }
    // The LAN search's test hook, like setScaleForTests(); 1.0 restores the real passes.
    static void setLanSearchScaleForTests(double factor) { searchScale().store(factor > 0 ? factor : 1.0); }
    static double lanSearchScaleForTests() { return searchScale().load(); }

    // Unit monitor: one pass, and the idle pass (no units, paused, off Wi-Fi).
    static Duration monitorPassSleep() { return scaled(55'000); }
    static Duration monitorIdleSleep() { return scaled(30'000); }
    static Duration monitorKeepAlivePause() { return scaled(100); }
    static Duration monitorDiscoveryPass() { return scaled(3'000); }

    // The one test hook: every interval above is multiplied by factor (for
    // example 0.001 turns 60 s into 60 ms). Non-zero intervals never drop
    // below 1 ms. Pass 1.0 to restore the real values.
    static void setScaleForTests(double factor) { scale().store(factor > 0 ? factor : 1.0); }
    static double scaleFactor() { return scale().load(); }

private:
    static std::atomic<double>& searchScale()
    {
        static std::atomic<double> factor{1.0};
        return factor;
    }

    static std::atomic<double>& scale()
    {
        static std::atomic<double> factor{1.0};
        return factor;
    }

    static Duration scaled(long long ms)
    {
        const double f = scale().load(std::memory_order_relaxed);
        if (f == 1.0 || ms == 0)
            return Duration(ms);
        const auto v = static_cast<long long>(static_cast<double>(ms) * f);
        return Duration(v < 1 ? 1 : v);
    }
};
