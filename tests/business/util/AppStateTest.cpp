/*
 * Checks the process-wide state object: its conditional state change, its optional relay host
 * under concurrent access, and its reset. The tests share the one instance from
 * AppState::shared(), so what a test sets stays there for the next unless reset() clears it.
 */
#include "util/AppState.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(AppState, RunStateChangesOnlyFromTheExpectedState)
{
    AppState& state = AppState::shared();
    state.setMRunsts(AppState::StartedFromLocal);
    // The first argument is the state expected: StartedFromLocal is not Started, so nothing
    // changes and the call reports false.
    EXPECT_FALSE(state.changeMRunsts(AppState::Started, AppState::Resynchronising));
    EXPECT_EQ(state.mRunsts(), AppState::StartedFromLocal);
    EXPECT_TRUE(state.changeMRunsts(AppState::StartedFromLocal, AppState::Resynchronising));
    EXPECT_EQ(state.mRunsts(), AppState::Resynchronising);
}

TEST(AppState, RelayHostIsAbsentUntilSetAndSurvivesConcurrentReaders)
{
    AppState& state = AppState::shared();
    EXPECT_FALSE(state.BusinessHost().has_value());

    std::vector<std::jthread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&state] {
            for (int n = 0; n < 2000; ++n) {
                const auto host = state.BusinessHost();
                // A reader may run before the first write and find no host.
                if (host) {
                    ASSERT_TRUE(*host == "relay-a.example:56801" || *host == "relay-b.example");
                }
            }
        });
    }
    for (int n = 0; n < 2000; ++n)
        state.setBusinessHost(n % 2 ? "relay-a.example:56801" : "relay-b.example");
    // Destroying the jthreads joins them. The last write was n = 1999, an odd number, so relay-a
    // must remain.
    readers.clear();
    EXPECT_EQ(state.BusinessHost().value(), "relay-a.example:56801");
}

TEST(AppState, ResetForgetsEverything)
{
    AppState& state = AppState::shared();
    state.setBusinessHost("relay.example");
    state.setBusinessPort(7000);
    state.setDevToken("0123456789abcdef");
    state.setVirtualAiron(true);
    state.setWiFiConnected(true);
    state.reset();
    EXPECT_FALSE(state.BusinessHost());
    EXPECT_EQ(state.BusinessPort(), 0);
    EXPECT_FALSE(state.devToken());
    EXPECT_FALSE(state.isVirtualAiron());
    EXPECT_FALSE(state.bWiFiConnected());
    EXPECT_EQ(state.mRunsts(), AppState::Idle);
}
