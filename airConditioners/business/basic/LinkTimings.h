#pragma once

#include "util/ScaledIntervals.h"

// Every long wait and interval of the unit links, the relay link and the unit
// monitor, named once. Tests shrink them all together through
// setScaleForTests() (the LAN search through its own hook); production never
// calls them, so the values below are the ones that run. Counts (attempts,
// rounds) are not scaled.
class LinkTimings : public ScaledIntervals<LinkTimings> {
public:
    LinkTimings() = delete;

    // Relay link: heart thread cycle.
    static Duration relayHeartSleep() { return scaled(60'000); }
    static Duration relayAnswerWait() { return scaled(15'000); }
    static Duration relayAfterCheckSleep() { return scaled(45'000); }
    // Relay link: reader thread. An idle reader sleeps on its socket; everything that
    // changes the link wakes it, so the idle wait is only a safety net.
    static Duration relayReaderIdleWait() { return scaled(60'000); }
    static Duration relayReaderRetryPause() { return scaled(5'000); }
    static Duration relayReaderBadSocketPause() { return scaled(500); }
    static Duration relayReadErrorPause() { return scaled(100); }

    // Unit and relay links: the connect, and the whole of one message once its first
    // bytes arrived (a peer that trickles bytes cannot hold a link longer).
    static Duration linkConnectBound() { return scaled(30'000); }
    static Duration messageReadBound() { return scaled(10'000); }

    // Unit link: report thread. An idle link sleeps on its socket; every change of the link
    // wakes the thread, so the idle wait is only a safety net.
    static Duration unitReportIdleWait() { return scaled(60'000); }
    static constexpr int unitReconnectAttempts = 20;
    static Duration unitReconnectPause() { return scaled(100); }
    static Duration unitBackgroundPause() { return scaled(5'000); }
    static Duration unitAfterWaitPause() { return scaled(1); }
    // Unit commands: how long a unit's command thread waits for another command before it
    // ends (the next command makes one again).
    static Duration unitCommandThreadIdle() { return scaled(30'000); }
    // Unit commands: the repeat of a successfully sent command.
    static Duration unitSecondSendDelay() { return scaled(100); }
    // Demo purifier: the delayed answer of a non-power command.
    static Duration demoPurifierAnswerDelay() { return scaled(300); }
    // Unit commands: the answer to a refused command, and the pause of a caller that issued
    // a command to a unit without a LAN link.
    static Duration unitRefusalAnswerDelay() { return scaled(100); }
    static Duration unitRelayIssuePause() { return scaled(250); }

    // LAN search after a login: up to three passes of listening for answers (3, 4 and 5 s),
    // the search ending after the first pass that heard a unit. It has its own test scale, as
    // every test that logs in runs it while most keep the links' real intervals; scaled, a
    // pass never drops under a floor in which units on the same host surely answer, so a
    // test's units are still found on a busy machine.
    static constexpr int lanSearchPasses = 3;
    static Duration lanSearchPass(int pass)
    {
        constexpr long long kPassMs[lanSearchPasses] = {3'000, 4'000, 5'000};
        constexpr long long kFloorMs = 400;
        return searchScale().scaled(kPassMs[pass < 0 ? 0 : (pass < lanSearchPasses ? pass : lanSearchPasses - 1)],
                                    kFloorMs);
    }
    // The LAN search's test hook, like setScaleForTests(); 1.0 restores the real passes.
    static void setLanSearchScaleForTests(double factor) { searchScale().set(factor); }
    static double lanSearchScaleForTests() { return searchScale().factor(); }

    // Unit monitor: one pass, and the idle pass (no units, paused, off Wi-Fi).
    static Duration monitorPassSleep() { return scaled(55'000); }
    static Duration monitorIdleSleep() { return scaled(30'000); }
    static Duration monitorKeepAlivePause() { return scaled(100); }
    static Duration monitorDiscoveryPass() { return scaled(3'000); }
    // Start-up: units linked at the same time.
    static constexpr int startupConcurrentLinks = 8;

private:
    static IntervalScale& searchScale()
    {
        static IntervalScale scale;
        return scale;
    }
};
