#pragma once

// Shared set-up of the account and family screen tests: the cloud stand-in with the account,
// profile and family operations, a clean window with the wait overlay, a navigation stack,
// and a recording hand-over standing where the unit manager and the main menu will be.
#include "FamilyTestSupport.h"
#include "GuiTestSupport.h"
#include "UserInput.h"

#include "LoginRoadHandOver.h"
#include "ProfileOperations.h"

#include "kit/AlertView.h"
#include "kit/Button.h"
#include "kit/NavigationBar.h"
#include "kit/NavigationItem.h"
#include "kit/NavigationController.h"
#include "kit/Window.h"
#include "shell/WaitOverlay.h"
#include "shell/XUIAlertView.h"

#include "basic/AirconMng.h"
#include "storage/Device.h"
#include "util/MainQueue.h"
#include "util/NotificationCenter.h"

#include <QPointer>
#include <QTest>

#include <atomic>
#include <mutex>

// Records what the login road asks of the unit manager and the shell, and acts as they will:
// initData posts "InitFinished" unless cancelled, showMainMenu pushes a stand-in main menu.
class RecordingHandOver final : public LoginRoadHandOver {
public:
    void startLocalSearch() override { ++searches; }
    void setCancelSearchAir(bool cancel) override { m_cancel = cancel; }
    bool cancelSearchAir() const override { return m_cancel; }
    void initData() override
    {
        {
            std::lock_guard lock(mutex);
            const auto user = User::getLoginUser();
            initDataSessions.push_back(user ? user->session() : std::string("<no user>"));
        }
        while (holdInitData && !m_cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!m_cancel)
            MainQueue::async([] { NotificationCenter::defaultCenter().post(AirconMng::kInitFinished); });
        ++initDataDone;
    }
    void initForVirtualAircon() override
    {
        ++demoStarts;
        MainQueue::async([] { NotificationCenter::defaultCenter().post(AirconMng::kInitFinished); });
    }
    bool hasUnits() const override { return !units.empty(); }
    void SwitchAirconGroupTo(int index) override { switchedTo.push_back(index); }
    std::vector<Device> rmtDev() const override { return units; }
    void showMainMenu(bool fromTop) override
    {
        mainMenus.push_back(fromTop);
        if (navigation) {
            auto* menu = new ViewController;
            menu->setObjectName("mainMenuViewController");
            navigation->pushViewController(menu, !fromTop);
        }
    }
    ViewController* makeHelpPage(const std::string& url, const std::string&) override
    {
        helpUrls.push_back(url);
        auto* page = new ViewController;
        page->setObjectName("helpPage");
        return page;
    }

    std::vector<std::string> sessions() const
    {
        std::lock_guard lock(mutex);
        return initDataSessions;
    }

    std::atomic<int> searches{0};
    std::atomic<int> initDataDone{0};
    std::atomic<int> demoStarts{0};
    std::atomic<bool> holdInitData{false};
    std::vector<int> switchedTo;
    std::vector<bool> mainMenus;
    std::vector<std::string> helpUrls;
    std::vector<Device> units;
    QPointer<NavigationController> navigation;

private:
    mutable std::mutex mutex;
    std::vector<std::string> initDataSessions;
    std::atomic<bool> m_cancel{false};
};

class AccountScreensTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        env.setUp();
        handOver = std::make_shared<RecordingHandOver>();
        LoginRoadHandOver::install(handOver);
    }

    void TearDown() override
    {
        takeDownStack();
        LoginRoadHandOver::install(nullptr);
        env.tearDown();
        GuiTest::TearDown();
    }

    // Closes every alert and takes the navigation stack off the window, as between two screens.
    void takeDownStack()
    {
        for (AlertView* alert : AlertView::visibleAlerts()) {
            alert->setDelegate(nullptr);
            alert->dismissWithClickedButtonIndex(XUIAlertView::kNoneClickedIndex, false);
        }
        while (XUIAlertView* alert = XUIAlertView::getAlertOnshow()) {
            alert->setDelegate(nullptr);
            alert->dismissWithNoneClicked();
        }
        if (navigation)
            Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
    }

    // The controller becomes the root of a navigation stack on the window.
    NavigationController* showAsRoot(ViewController* root)
    {
        navigation = new NavigationController(root);
        overlay.setRootNavigationController(navigation);
        handOver->navigation = navigation;
        Window::mainWindow()->setRootViewController(navigation);
        settle();
        return navigation;
    }

    static bool waitFor(const std::function<bool()>& done, int milliseconds = 15000)
    {
        return QTest::qWaitFor(done, milliseconds);
    }

    bool overlayShown() const { return navigation && !overlay.isHiddenIndicator(navigation->view()); }
    // Waits until no wait overlay is in sight any more: a hidden one stays for a moment.
    static bool overlayGone()
    {
        return waitFor([] {
            for (const QWidget* dark : Window::mainWindow()->findChildren<QWidget*>("waitOverlay"))
                if (dark->isVisible())
                    return false;
            return true;
        });
    }

    // The message of the one alert on screen, or "<none>".
    static QString alertMessage()
    {
        const auto alerts = AlertView::visibleAlerts();
        return alerts.size() == 1 ? alerts.front()->message() : QString("<%1 alerts>").arg(alerts.size());
    }
    // Every touch of these tests goes through the window, as a user's does.
    static void pressAlertButton(int index)
    {
        const auto alerts = AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        UserInput::tap(alerts.front()->buttonAtIndex(index));
        settle();
    }
    static void tap(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        UserInput::tap(widget);
    }
    // Taps the field and types into it, as a user does (what it held is replaced).
    static void typeInto(QWidget* field, const QString& text)
    {
        UserInput::tap(field);
        UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);
        UserInput::keyClick(Qt::Key_Backspace);
        UserInput::typeText(text);
    }
    // Taps the button of the navigation bar with the object name.
    void tapBarButton(const char* name)
    {
        ASSERT_TRUE(navigation);
        auto* button = navigation->navigationBar()->findChild<Button*>(name);
        ASSERT_TRUE(button) << name;
        UserInput::tap(button);
    }

    bool loginAs(const std::string& name)
    {
        return env.login(name, [](const std::function<bool()>& done) { return waitFor(done); }) == 1;
    }

    FamilyStandin env;
    cloudstandin::ProfileOperations profiles{env.standin, env.accounts};
    WaitOverlay overlay;
    std::shared_ptr<RecordingHandOver> handOver;
    QPointer<NavigationController> navigation;
};
