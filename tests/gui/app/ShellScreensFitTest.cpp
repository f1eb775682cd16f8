// The shell's screens in every interface language, as a user meets them: the first-use guide,
// the main menu with each of its tabs, the settings in each of their layouts and the
// placeholder screens. Every text must be readable whole (the kit's text-fit check).
#include "AppTestSupport.h"
#include "UserInput.h"

#include "shell/fristUseViewController.h"
#include "shell/mainMenuViewController.h"
#include "shell/securityViewController.h"
#include "shell/settingsViewController.h"

#include "kit/NavigationController.h"
#include "kit/Window.h"

namespace {

class ShellScreensFitTest : public AppTest {
protected:
    // Launches the app, logs in and shows the main menu on its tab.
    QWidget* menuOnTab(MenuUnitAccess::Home home, int tab)
    {
        launch();
        units->shape = home;
        loginToStandin();
        menu = app->showMainMenu(false);
        if (tab != 0)
            UserInput::tap(menu->tabButtons().at(size_t(tab)));
        settle();
        return app->window();
    }
    std::function<void()> close()
    {
        return [this] { closeApp(); };
    }

    QPointer<mainMenuViewController> menu;
};

TEST_F(ShellScreensFitTest, TheGuideOnItsFirstAndLastPage)
{
    QPointer<fristUseViewController> guide;
    auto show = [&] {
        guide = new fristUseViewController(Window::mainWindow());
        Window::mainWindow()->addSubview(guide->view());
        return Window::mainWindow();
    };
    auto takeDown = [&] { delete guide.data(); };
    EXPECT_TRUE(textFitsInAllLanguages(show, takeDown, "guide"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            show();
            for (int page = 1; page < guide->pages().size(); ++page)
                UserInput::drag({260, 200}, {60, 210});
            return Window::mainWindow();
        },
        takeDown, "guide_last_page"));
}

TEST_F(ShellScreensFitTest, TheMainMenuOnEachTab)
{
    const MenuUnitAccess::Home home{1, 1, 0, 0, true};
    // Tab 3 of the Chinese interface pushes the feedback screen; the others select their tab.
    for (int tab = 0; tab < 5; ++tab) {
        SCOPED_TRACE(tab);
        EXPECT_TRUE(textFitsInAllLanguages(
            [&]() -> QWidget* {
                QWidget* window = menuOnTab(home, 0);
                if (tab < int(menu->tabButtons().size()))
                    UserInput::tap(menu->tabButtons().at(size_t(tab)));
                settle();
                return window;
            },
            close(), QString("menu_tab%1").arg(tab)));
    }
}

TEST_F(ShellScreensFitTest, TheSettingsInEachLayout)
{
    // With an air conditioner and a purifier (the Chinese interface shows the air report), with
    // purifiers only, and in the other languages.
    for (const MenuUnitAccess::Home& home : {MenuUnitAccess::Home{1, 1, 1, 0, true}, MenuUnitAccess::Home{1, 0, 2, 0, true}}) {
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                QWidget* window = menuOnTab(home, 0);
                UserInput::tap(menu->tabButtons().back());
                settle();
                return window;
            },
            close(), QString("settings_%1").arg(home.airConditioners)));
    }
}

TEST_F(ShellScreensFitTest, ThePlaceholderScreens)
{
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            QWidget* window = menuOnTab({}, 0);
            app->navigationController()->pushViewController(new securityViewController(app->waitOverlay()), false);
            settle();
            return window;
        },
        close(), "security"));
}

}  // namespace
