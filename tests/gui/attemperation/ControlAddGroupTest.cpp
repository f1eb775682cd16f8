// The add-group page's button as users of different homes meet it: a lone unit in a group of
// its own and the demo user are refused with an alert, anyone else gets the group editor for a
// new group.
#include "ControlScreenFixture.h"

#include "attemperation/addGroupViewController.h"

#include "kit/Button.h"
#include "setup/AttempMatchViewController.h"

#include "network/User.h"
#include "util/Base64.h"
#include "util/Settings.h"

#include <string_view>

namespace {

using homeroad::BoundUnit;
using homeroad::text;

struct AddGroupCase {
    const char* name;
    bool demo;
    const char* language;
    std::vector<BoundUnit> units;
    // The message key of the refusal, or nullptr when the group editor opens.
    const char* refusalKey;
};

class ControlAddGroupTest : public ControlScreenTest, public ::testing::WithParamInterface<AddGroupCase> {
protected:
    std::vector<BoundUnit> home() const override { return GetParam().units; }

    // On the control tab as the case's user, its first wait over.
    attemperationMainViewController* enter()
    {
        setLanguage(GetParam().language);
        if (!GetParam().demo)
            return logInToControl();
        accounts.addAccount(Settings::shared().demoAccountName(), {Base64::base64Encode(std::string_view("780915")), "1", "", ""});
        launchControlApp();
        UserInput::drag({160, 450}, {160, 150});  // up the login screen, into the demo
        EXPECT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
        attemperationMainViewController* screen = control();
        EXPECT_TRUE(screen && waitFor([&] { return screen->isIndicatorHidden(); }));
        return screen;
    }

    // Swipes left, page after page, until the add-group page shows.
    static void turnToTheAddGroupPage(attemperationMainViewController* screen)
    {
        for (int swipes = 0; swipes < 8 && screen->currentViewType() != attemperationMainViewController::kAddGroupView; ++swipes) {
            const int page = screen->currentPageIndex();
            ASSERT_TRUE(UserInput::waitUntilReachable(screen->pageController()->parentWidget()));
            // Across the open middle of the page, clear of its buttons in every interface.
            UserInput::drag(UserInput::pointIn(screen->view(), {220, 150}), UserInput::pointIn(screen->view(), {20, 160}));
            ASSERT_TRUE(waitFor([&] { return screen->currentPageIndex() == page + 1 && screen->isIndicatorHidden(); }, kWaitMs));
        }
        ASSERT_EQ(screen->currentViewType(), attemperationMainViewController::kAddGroupView);
        ASSERT_TRUE(shown(screen->addGroupPage()));
    }
};

TEST_P(ControlAddGroupTest, TheButtonOpensTheEditorForANewGroupOrSaysWhyNot)
{
    attemperationMainViewController* screen = enter();
    ASSERT_TRUE(screen);
    ASSERT_EQ(User::isRealUser(), !GetParam().demo);
    turnToTheAddGroupPage(screen);
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t screens = navigation()->viewControllers().size();

    Button* add = screen->addGroupPage()->addGroupBtn();
    ASSERT_TRUE(UserInput::waitUntilReachable(add));
    UserInput::tap(add);

    if (!GetParam().refusalKey) {
        ASSERT_TRUE(waitFor([&] { return navigation()->viewControllers().size() == screens + 1; }, kWaitMs));
        auto* editor = qobject_cast<AttempMatchViewController*>(navigation()->topViewController());
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->bCreateGrp());
        EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
        return;
    }
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, kWaitMs));
    AlertView* refusal = onlyAlert();
    EXPECT_EQ(refusal->title(), QString());
    EXPECT_EQ(refusal->message(), text(GetParam().refusalKey));
    ASSERT_EQ(refusal->numberOfButtons(), 1);
    EXPECT_EQ(refusal->buttonTitleAtIndex(0), text("sure"));
    saveScreenshot(app->window(), QString("control_add_group_refusal_%1").arg(GetParam().name));
    press(refusal, 0);
    ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }, kWaitMs));
    // Nothing opened; the page stays, and the button refuses again (the alert's slot is free).
    drainMainQueue();
    EXPECT_EQ(navigation()->viewControllers().size(), screens);
    EXPECT_TRUE(shown(screen->addGroupPage()));
    UserInput::tap(add);
    ASSERT_TRUE(waitFor([] { return onlyAlert() != nullptr; }, kWaitMs));
    EXPECT_EQ(onlyAlert()->message(), text(GetParam().refusalKey));
}

INSTANTIATE_TEST_SUITE_P(
    Homes, ControlAddGroupTest,
    ::testing::Values(
        // The Chinese demo has three units, each in a group of its own; the others' one.
        AddGroupCase{"demoOfThreeUnits", true, "zh-Hans", {}, "VirtualAirconNotSupportMessage"},
        AddGroupCase{"demoOfOneUnit", true, "en", {}, "OneAirconCantAddGroupMessage"},
        AddGroupCase{"loneUnitInItsOwnGroup", false, "en", {{"A0B1C2D3E401", "127.0.0.2", "G1", "Living", "Living room"}},
                     "OneAirconCantAddGroupMessage"},
        AddGroupCase{"loneUnitInTheDefaultGroup", false, "en", {{"A0B1C2D3E401", "127.0.0.2", "", "", "Living room"}},
                     nullptr},
        AddGroupCase{"severalUnits", false, "en", homeroad::kHome, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
