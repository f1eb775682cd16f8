#pragma once

// Shared set-up of the sleep-curve screen tests: the account's two air conditioners in one
// group, two system curves and an own curve on the service, the own curve running on both
// units, and helpers to open the screens on the navigation stack.
#include "CloudScreensFixture.h"
#include "UserInput.h"

#include "SleepCurve.h"
#include "SleepScreensUi.h"
#include "SleepWaitView.h"
#include "attemperationAllSleepCurve.h"
#include "attemperationNewSleepCurve.h"
#include "attemperationSleepView.h"
#include "sleepCurveView.h"

#include "kit/NavigationItem.h"
#include "kit/ScrollView.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "storage/SleepCurveTable.h"

#include <string>

class SleepScreensTest : public CloudScreensTest {
protected:
    static constexpr const char* kAc1 = "A0B1C2D3E401";
    static constexpr const char* kAc2 = "A0B1C2D3E402";
    // 22:00 to 06:00, 24 to 27 degrees.
    static constexpr const char* kDeepSleepData =
        "22:00,26,22:30,27,23:00,27,23:30,26,00:00,26,00:30,25,01:00,25,01:30,24,02:00,24,02:30,24,03:00,24,"
        "03:30,24,04:00,25,04:30,25,05:00,26,05:30,26,06:00,26";

    void SetUp() override
    {
        CloudScreensTest::SetUp();
        placeUnits({{kAc1, "Living room", false, true}, {kAc2, "Kitchen", false, true}});
        sleepLines.addSystemCurve({"S1", "Deep sleep", "1,2,3,4,5,6,7", kDeepSleepData});
        sleepLines.addSystemCurve({"S2", "Short nap", "6,7", "13:00,26,13:30,25,14:00,26"});
        sleepLines.addCurve(kAccount, {"C100", "Mine", "1,7", kDeepSleepData});
        sleepLines.setRunning(kAccount, kAc1, "C100");
        sleepLines.setRunning(kAccount, kAc2, "C100");
        attemperationNewSleepCurve::setHorizontalScale(1.0);
        attemperationSleepView::setHorizontalFactor(1.0);
    }

    void TearDown() override
    {
        for (SleepWaitView* wait : Window::mainWindow()->findChildren<SleepWaitView*>(Qt::FindDirectChildrenOnly))
            wait->remove();
        CloudScreensTest::TearDown();
    }

    // The sleep screens' wait view lies over the window.
    static bool waiting() { return Window::mainWindow()->findChild<SleepWaitView*>(QString(), Qt::FindDirectChildrenOnly); }

    // A first screen, then the screen pushed above it, as the app pushes it.
    template <typename Screen>
    Screen* push(Screen* screen)
    {
        if (!navigation)
            show(new ViewController());
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }

    attemperationAllSleepCurve* openList(const char* type = attemperationAllSleepCurve::kShowAllSleepCurve)
    {
        auto* list = new attemperationAllSleepCurve(overlay);
        list->setSleepShowType(type);
        push(list);
        EXPECT_TRUE(waitFor([&] { return !waiting(); }));
        settle();
        return list;
    }

    attemperationSleepView* openCurve(const char* id, const char* use, bool running = false)
    {
        auto* screen = new attemperationSleepView(id, overlay);
        screen->setShowOrDowns(use);
        screen->setExecuteSts(running);
        push(screen);
        EXPECT_TRUE(waitFor([&] { return !waiting(); }));
        settle();
        return screen;
    }

    attemperationNewSleepCurve* openEditor(const char* id, const char* mode)
    {
        auto* editor = new attemperationNewSleepCurve(id, overlay);
        editor->setSleepCurveS(mode);
        push(editor);
        EXPECT_TRUE(waitFor([&] { return !waiting(); }));
        settle();
        return editor;
    }

    static QString joined(const SleepCurve::Points& points)
    {
        return QString::fromStdString(SleepCurve::curveDataString(points));
    }
};
