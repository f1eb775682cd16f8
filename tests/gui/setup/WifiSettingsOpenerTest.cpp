// The Wi-Fi settings opener: the setting's words as program and arguments, never a shell.
#include "TestEnvironment.h"
#include "WifiSettingsOpener.h"

#include "util/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(WifiSettingsOpener, RunsTheConfiguredProgramWithoutAShell)
{
    const std::string marker = TestEnvironment::tempRoot() + "/opened";
    struct Case {
        std::string command;
        bool started;
    };
    for (const Case& c : {Case{"", false}, Case{"/nonexistent/wifi-settings", false}, Case{"true --wifi", true},
                          Case{"true ; touch " + marker, true}}) {
        SCOPED_TRACE(c.command);
        Settings::shared().set("device", "wifi_settings_command", c.command);
        EXPECT_EQ(WifiSettingsOpener::open(), c.started);
    }
    EXPECT_EQ(WifiSettingsOpener::commandWords(), (std::vector<std::string>{"true", ";", "touch", marker}));
    // Without a shell ";" is only an argument of "true": nothing was touched.
    EXPECT_FALSE(std::filesystem::exists(marker));
}
