#include "AppTestSupport.h"

#include "shell/NetworkWatch.h"
#include "shell/XUIAlertView.h"
#include "util/LocalizedStrings.h"
#include "shell/fristUseViewController.h"
#include "shell/mainMenuViewController.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/NavigationController.h"
#include "kit/Window.h"

#include "network/MessageLog.h"
#include "storage/AlarmTbl.h"
#include "storage/TableOperation.h"
#include "util/AppPaths.h"
#include "util/Settings.h"
#include "util/StorageFull.h"
#include "util/UserDefaults.h"
#include "TestEnvironment.h"
#include "network/WebServiceReply.h"
#include "basic/Aircon.h"
#include "util/AppState.h"

#include <QFile>
#include <QTextLayout>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readMessageLog()
{
    QFile file(QString::fromStdString(AppPaths::documentPath(MessageLog::kFileName)));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

// A text as it reads: without the marks that isolate quoted text and allow line breaks.
QString withoutFormatMarks(QString text)
{
    for (const char16_t mark : {u'\u200B', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

}  // namespace

TEST_F(AppTest, FirstStartShowsTheGuideThenTheLoginScreen)
{
    launch(true);
    ASSERT_NE(app->fristUse(), nullptr);
    EXPECT_EQ(app->navigationController(), nullptr);  // no navigation controller behind the guide
    EXPECT_EQ(app->fristUse()->view()->parentWidget(), app->window());
    saveScreenshot(app->window(), "app_first_start_guide");

    // Five pages to the start button on the last.
    for (int page = 1; page < app->fristUse()->pages().size(); ++page)
        UserInput::drag({260, 200}, {60, 210});
    UserInput::tap(app->fristUse()->startBtn());
    EXPECT_EQ(app->fristUse(), nullptr);
    ASSERT_NE(app->navigationController(), nullptr);
    EXPECT_EQ(app->navigationController()->viewControllers().front(), login.data());
    EXPECT_TRUE(app->navigationController()->isNavigationBarHidden());
    EXPECT_FALSE(GuideMngTable::isFirstUse(GuideMngTable::kLauncher));
    EXPECT_EQ(app->airFucSelect(), -1);
}

TEST_F(AppTest, LaterStartGoesStraightToTheLoginScreen)
{
    launch(false);
    EXPECT_EQ(app->fristUse(), nullptr);
    ASSERT_NE(app->navigationController(), nullptr);
    EXPECT_EQ(app->window()->rootViewController(), app->navigationController());
    EXPECT_EQ(AppState::shared().pAirconMng(), app->pAirconMng());
    EXPECT_EQ(app->mRunsts(), AppState::Idle);
}

TEST_F(AppTest, SigpipeIsIgnoredButSigabrtKeepsItsDefault)
{
    std::signal(SIGABRT, SIG_DFL);
    launch();
    EXPECT_EQ(std::signal(SIGPIPE, SIG_IGN), SIG_IGN);
    const auto abortHandler = std::signal(SIGABRT, SIG_DFL);
    EXPECT_EQ(abortHandler, SIG_DFL);
}

TEST_F(AppTest, PushRegistrationOnlyInTheChineseInterfaceAndTheTokenIsCleaned)
{
    struct Case {
        const char* language;
        bool registers;
    };
    for (const Case c : {Case{"en", false}, Case{"fr", false}, Case{"zh-Hans", true}}) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        Util::saveDeviceToken("0011");
        Settings::shared().set("push", "token", "a1b2c3d4e5f60718293a4b5c");
        launch();
        drainMainQueue();  // the push service has answered
        const bool registered = PushNotificationService::shared().registeredTypes() != 0;
        EXPECT_EQ(registered, c.registers);
        EXPECT_EQ(app->devToken(), std::optional<std::string>(c.registers ? "a1b2c3d4e5f60718293a4b5c" : "0011"));
        EXPECT_EQ(Util::getDeviceToken(), app->devToken());
        delete app;
        app = nullptr;
        PushNotificationService::shared().reset();
    }
}

TEST_F(AppTest, TokenDescriptionWithBracketsAndBlanksBecomesOneHexText)
{
    launch();
    const std::vector<unsigned char> token{0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03, 0x04, 0xff};
    EXPECT_EQ(PushNotificationService::descriptionOfToken(token), "<deadbeef 01020304 ff>");
    app->didRegisterForRemoteNotificationsWithDeviceToken(token);
    EXPECT_EQ(app->devToken(), std::optional<std::string>("deadbeef01020304ff"));
    EXPECT_EQ(Util::getDeviceToken(), std::optional<std::string>("deadbeef01020304ff"));
}

TEST_F(AppTest, FailedRegistrationKeepsTheSavedToken)
{
    setLanguage("zh-Hans");
    Util::saveDeviceToken("beef");
    launch();  // no token configured: the stand-in push service refuses
    drainMainQueue();
    EXPECT_EQ(app->devToken(), std::optional<std::string>("beef"));
}

TEST_F(AppTest, LaunchFromAFaultNotificationStoresTheAlarmAndPostsNothing)
{
    NotificationRecorder recorder({AppState::kPushTrouble});
    PushNotificationService::shared().setApplicationIconBadgeNumber(3);
    AppDelegate::LaunchOptions options;
    options.remoteNotification = PushNotificationService::Payload{{"mac", "a0b1c2d3e401"}, {"code", "50e001"}};
    launch(false, options);
    EXPECT_EQ(recorder.count(AppState::kPushTrouble), 0);
    EXPECT_EQ(PushNotificationService::shared().applicationIconBadgeNumber(), 0);
    const auto alarms = AlarmTbl::getAllAlarmInfos({"a0b1c2d3e401"});
    ASSERT_TRUE(alarms.has_value());
    ASSERT_EQ(alarms->size(), 1u);
    EXPECT_EQ(alarms->front().errCode(), "50e001");
    EXPECT_EQ(alarms->front().DevName(), "a0b1c2d3e401");
}

TEST_F(AppTest, DeliveredPushWhileRunningPostsPushTroubleOnlyWithMacAndCode)
{
    launch();
    NotificationRecorder recorder({AppState::kPushTrouble});
    struct Case {
        PushNotificationService::Payload payload;
        bool posts;
    };
    const Case cases[] = {
        {{{"mac", "a0b1c2d3e402"}, {"code", "50e002"}, {"aps", "{alert = fault;}"}}, true},
        {{{"code", "50e002"}}, false},                // no unit to tell
        {{{"mac", "a0b1c2d3e402"}}, false},           // no fault
    };
    int expected = 0;
    for (const Case& c : cases) {
        PushNotificationService::shared().setApplicationIconBadgeNumber(2);
        PushNotificationService::shared().deliverRemoteNotification(c.payload);
        drainMainQueue();
        expected += c.posts;
        EXPECT_EQ(recorder.count(AppState::kPushTrouble), expected);
        EXPECT_EQ(PushNotificationService::shared().applicationIconBadgeNumber(), 0);
    }
    const auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text(Aircon::kDevMacKey), "a0b1c2d3e402");
    EXPECT_EQ(seen[0].text(AppState::kTroubleCodeKey), "50e002");
    EXPECT_EQ(seen[0].object, app);
    // Running, the shell stores nothing itself: the unit objects handle the fault.
    EXPECT_FALSE(AlarmTbl::getAllAlarmInfos({"a0b1c2d3e402"}).has_value());
    QTRY_VERIFY(readMessageLog().find("Remote: {") != std::string::npos);
    EXPECT_NE(readMessageLog().find("code = 50e002;"), std::string::npos);
}

TEST_F(AppTest, MinimisingAndRestoringTheWindowPostsBackgroundAndForeground)
{
    launch();
    NotificationRecorder recorder({AppState::kEnterBackground, AppState::kEnterForeground});
    PushNotificationService::shared().setApplicationIconBadgeNumber(4);
    app->window()->hide();
    settle();
    EXPECT_TRUE(app->isInBackground());
    app->window()->show();
    settle();
    EXPECT_FALSE(app->isInBackground());
    const auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, AppState::kEnterBackground);
    EXPECT_EQ(seen[1].name, AppState::kEnterForeground);
    EXPECT_EQ(seen[0].object, app);
    EXPECT_EQ(PushNotificationService::shared().applicationIconBadgeNumber(), 0);
}

TEST_F(AppTest, WifiStateIsPostedOnEveryCheckEvenUnchanged)
{
    NotificationRecorder recorder({AppState::kWiFiConnected, AppState::kWiFiDisconnected});
    launch();
    EXPECT_EQ(source->cloudHost, "127.0.0.1");
    EXPECT_TRUE(app->bWiFiConnected());
    app->CheckNetWork();
    source->wifiReachable = false;
    app->CheckNetWork();
    EXPECT_FALSE(app->bWiFiConnected());
    const auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, AppState::kWiFiConnected);
    EXPECT_EQ(seen[1].name, AppState::kWiFiConnected);
    EXPECT_EQ(seen[2].name, AppState::kWiFiDisconnected);
}

TEST_F(AppTest, SessionVoidOnTheLoginScreenShowsNothing)
{
    launch();
    NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, nullptr, {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}});
    drainMainQueue();  // the shell handles the failure on the main queue
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST_F(AppTest, SessionVoidElsewhereShowsTheSessionAlertAndReturnsToLoginWithTheName)
{
    launch();
    loginToStandin();
    app->showMainMenu(false);
    settle();
    ASSERT_EQ(app->navigationController()->viewControllers().size(), 2u);

    // Posted from a worker thread, as a reply parser does.
    std::thread([] {
        NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, nullptr,
                                                 {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodeSessionVoid)}});
    }).join();
    QTRY_VERIFY(onlyAlert() != nullptr);
    AlertView* alert = onlyAlert();
    EXPECT_EQ(alert->tag(), 13213);
    saveScreenshot(app->window(), "app_session_alert");
    press(alert, 0);
    QTRY_COMPARE_WITH_TIMEOUT(units->cleared.load(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(login->name, QString(kAccount), kWaitMs);
    EXPECT_EQ(User::getLoginUser(), nullptr);
    QTRY_COMPARE(app->navigationController()->viewControllers().size(), size_t(1));
    EXPECT_EQ(app->navigationController()->topViewController(), login.data());
    EXPECT_TRUE(XUIAlertView::getAlertOnshow() == nullptr);
    // The logout reached the stand-in.
    QTRY_VERIFY(standin.requestCount() >= 2);
    EXPECT_EQ(standin.requests().back().operation, "userauth/logout");
}

// What failed stands on a line of its own above why, never run together with it.
TEST_F(AppTest, FailurePayloadShowsTitleAboveMessageAndHidesTheOverlay)
{
    struct Case {
        std::string title;
        std::string message;
        QString shown;
    };
    const Case cases[] = {
        {"Login failed", "Wrong name", "Login failed\nWrong name"},
        {LocalizedStrings::text("dindFailed"), LocalizedStrings::text("bindUpMost"),
         QString::fromStdString(LocalizedStrings::text("dindFailed") + "\n" + LocalizedStrings::text("bindUpMost"))},
        // A title written to run on into its message loses the space it ends in.
        {"Could not get the information: ", "Busy", "Could not get the information:\nBusy"},
        {"Nothing more to say", "", "Nothing more to say"},
    };
    launch();
    app->showMainMenu(false);
    settle();
    QWidget* navigationView = app->navigationController()->view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        app->showIndicator(navigationView, "waiting", false);
        NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, nullptr, {{c.title, c.message}});
        QTRY_VERIFY(onlyAlert() != nullptr);
        EXPECT_EQ(onlyAlert()->tag(), 13303);
        EXPECT_EQ(onlyAlert()->message(), c.shown);
        QTRY_VERIFY(app->isHiddenIndicator(navigationView));
        press(onlyAlert(), 0);
        QTRY_VERIFY(AlertView::visibleAlerts().isEmpty());
    }
    // The binding limit's alert as every language reads it.
    EXPECT_TRUE(textFitsInAllLanguages(
        [&]() -> QWidget* {
            NotificationCenter::defaultCenter().post(
                WebServiceReply::kNotificationName, nullptr, {{LocalizedStrings::text("dindFailed"), LocalizedStrings::text("bindUpMost")}});
            return QTest::qWaitFor([&] { return onlyAlert() != nullptr; }, kWaitMs) ? app->window() : nullptr;
        },
        [&] {
            if (onlyAlert())
                press(onlyAlert(), 0);
            QTRY_VERIFY(AlertView::visibleAlerts().isEmpty());
        },
        "app_binding_limit_alert"));
}

// A refused login is no network failure: the refusal's own title, the title entry's value alone
// as the message.
TEST_F(AppTest, PasswordRefusalIsShownUnderItsOwnTitleWithTheTitleEntrysValue)
{
    launch();
    app->showMainMenu(false);
    settle();
    NotificationCenter::defaultCenter().post(
        WebServiceReply::kNotificationName, nullptr, {{WebServiceReply::kErrorTypeKey, std::string(WebServiceReply::kCodePasswordError)}, {"Refused", std::string("Check it")}});
    QTRY_VERIFY(onlyAlert() != nullptr);
    EXPECT_EQ(onlyAlert()->title(), QString::fromStdString(LocalizedStrings::text("loginRefusedTitle")));
    EXPECT_EQ(onlyAlert()->message(), "Check it");
}

// A settings file that cannot be read and a damaged database are told at start, in one alert
// that names the settings file and where the damaged database was kept.
TEST_F(AppTest, UnreadableSettingsAndADamagedDatabaseAreToldAtStart)
{
    const std::string settingsPath = AppPaths::configDirectory() + "/settings.ini";
    std::filesystem::create_directories(AppPaths::configDirectory());
    ASSERT_EQ(::mkfifo(settingsPath.c_str(), 0600), 0);
    Settings::shared().reload();
    // A data folder not used yet in this process: its database is checked at its first use.
    const std::string savedDataHome = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (TestEnvironment::tempRoot() + "/damaged-data").c_str(), 1);
    std::ofstream(TableOperation::databasePath()) << "not a database at all";

    launch(false);
    QTRY_VERIFY(onlyAlert() != nullptr);
    AlertView* alert = onlyAlert();
    saveScreenshot(app->window(), "app_damaged_files_alert");
    EXPECT_EQ(alert->title(), QString::fromStdString(LocalizedStrings::text("damagedFilesTitle")));
    EXPECT_TRUE(alert->message().contains(QString::fromStdString(settingsPath))) << alert->message().toStdString();
    EXPECT_TRUE(withoutFormatMarks(alert->message()).contains(QString::fromStdString(TableOperation::databasePath() + ".damaged-")))
        << alert->message().toStdString();
    press(alert, 0);
    QTRY_VERIFY(AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(std::filesystem::exists(settingsPath));

    ::unlink(settingsPath.c_str());
    Settings::shared().reload();
    setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

// A damaged database is told with the whole path of the copy kept, wrapped within the alert
// in every language, however deep the data folder lies.
TEST_F(AppTest, ADamagedDatabaseIsToldWithTheKeptCopysWholePath)
{
    const std::string savedDataHome = std::getenv("XDG_DATA_HOME");
    static int start = 0;  // each start a folder of its own, also when the test runs again
    std::string aside;
    const auto show = [&]() -> QWidget* {
        // A data folder not used yet in this process: its database is checked at its first use.
        const std::string folder = TestEnvironment::tempRoot() + "/a-rather-long-folder-name-for-the-users-data_"
                                   + std::to_string(++start) + "/norvo.air.data.of.this.phone";
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        std::filesystem::create_directories(AppPaths::dataDirectory());
        std::ofstream(TableOperation::databasePath()) << "not a database at all";
        launch(false);
        if (!QTest::qWaitFor([&] { return onlyAlert() != nullptr; }, kWaitMs))
            return nullptr;
        const QString shown = withoutFormatMarks(onlyAlert()->message());
        aside.clear();
        for (const auto& entry : std::filesystem::directory_iterator(AppPaths::dataDirectory()))
            if (std::regex_match(entry.path().filename().string(), std::regex(R"(rozevuz\.sqlite\.damaged-\d{8}-\d{6})")))
                aside = entry.path().string();
        EXPECT_FALSE(aside.empty());
        EXPECT_TRUE(shown.contains(QString::fromStdString(aside))) << shown.toStdString() << "\n" << aside;
        return app->window();
    };
    EXPECT_TRUE(textFitsInAllLanguages(show, [&] { closeApp(); }, "app_damaged_database_alert"));
    setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

TEST_F(AppTest, ASoundStartTellsOfNoDamagedFiles)
{
    launch(false);
    settle();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

// The alert quotes the settings file's line as the file has it, but its direction marks stay
// inside the quote: a right-to-left override in the line leaves the rest of the app's sentence
// drawn in its own order.
TEST_F(AppTest, ADirectionOverrideInAQuotedSettingsLineStaysInsideTheQuote)
{
    const std::string settingsPath = AppPaths::configDirectory() + "/settings.ini";
    std::filesystem::create_directories(AppPaths::configDirectory());
    std::ofstream(settingsPath) << "[cloud]\n\xE2\x80\xAE" << "this line is no setting\n";  // U+202E leads it
    Settings::shared().reload();
    ASSERT_NE(Settings::shared().fileProblem().find("\xE2\x80\xAE"), std::string::npos);

    launch(false);
    QTRY_VERIFY(onlyAlert() != nullptr);
    auto* label = onlyAlert()->presentation()->findChild<Label*>("alertMessage");
    ASSERT_TRUE(label);
    const QString shown = label->text();
    const QString format = QString::fromStdString(LocalizedStrings::text("settingsFileUnreadableMessage"));
    const QString tail = format.mid(format.indexOf("%1") + 2);
    const qsizetype at = shown.lastIndexOf(tail);
    ASSERT_GT(at, 0) << shown.toStdString();
    // As the label draws it, on one line: the sentence's end runs left to right.
    QTextLayout layout(shown, label->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    ASSERT_EQ(layout.lineCount(), 1);
    for (qsizetype i = at; i < at + tail.size(); ++i)
        EXPECT_LT(line.cursorToX(int(i)), line.cursorToX(int(i + 1))) << "at " << i - at << " of the sentence's end";
    saveScreenshot(app->window(), "app_settings_line_with_override");

    ::unlink(settingsPath.c_str());
    Settings::shared().reload();
}

// Writes refused for lack of room, on the main thread and on a worker, are told in one alert.
TEST_F(AppTest, AFullDataFolderIsToldOnceNotOncePerRefusedWrite)
{
    StorageFull::resetForTests();
    launch();
    app->showMainMenu(false);
    settle();
    AppPaths::failWritesForTests(ENOSPC);
    UserDefaults::standard().setString("fullDiskTest", "main");
    std::thread([] {
        for (int i = 0; i < 3; ++i)
            UserDefaults::standard().setString("fullDiskTest", "worker " + std::to_string(i));
    }).join();
    QTRY_VERIFY(onlyAlert() != nullptr);
    AlertView* alert = onlyAlert();
    EXPECT_EQ(alert->title(), QString::fromStdString(LocalizedStrings::text("storageFullTitle")));
    EXPECT_EQ(alert->message(), QString::fromStdString(LocalizedStrings::text("storageFullMessage")));
    press(alert, 0);
    QTRY_VERIFY(AlertView::visibleAlerts().isEmpty());
    UserDefaults::standard().setString("fullDiskTest", "again");
    settle();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    AppPaths::failWritesForTests(0);
    StorageFull::resetForTests();
}

// A write refused before the app listens (as the start's own writes can be) is told once the
// app runs, once, and not before a write was refused.
TEST_F(AppTest, AWriteRefusedBeforeTheAppListensIsToldOnceItRuns)
{
    StorageFull::resetForTests();
    AppPaths::failWritesForTests(ENOSPC);
    UserDefaults::standard().setString("fullDiskTest", "before the app");
    launch();
    QTRY_VERIFY(onlyAlert() != nullptr);
    EXPECT_EQ(onlyAlert()->title(), QString::fromStdString(LocalizedStrings::text("storageFullTitle")));
    press(onlyAlert(), 0);
    QTRY_VERIFY(AlertView::visibleAlerts().isEmpty());
    UserDefaults::standard().setString("fullDiskTest", "again");
    drainMainQueue();
    settle();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    AppPaths::failWritesForTests(0);
    StorageFull::resetForTests();
}

// One alert shows at a time: the full disk's waits for the one on show instead of being
// dropped unseen.
TEST_F(AppTest, TheFullDiskAlertWaitsForTheAlertOnShow)
{
    StorageFull::resetForTests();
    launch();
    app->showMainMenu(false);
    settle();
    NotificationCenter::defaultCenter().post(WebServiceReply::kNotificationName, nullptr, {{"Login failed", std::string("Wrong name")}});
    QTRY_VERIFY(onlyAlert() != nullptr);
    AlertView* first = onlyAlert();
    AppPaths::failWritesForTests(ENOSPC);
    UserDefaults::standard().setString("fullDiskTest", "while an alert shows");
    drainMainQueue();
    settle();
    EXPECT_EQ(onlyAlert(), first);
    press(first, 0);
    QTRY_VERIFY(onlyAlert() != nullptr && onlyAlert()->title()
                                              == QString::fromStdString(LocalizedStrings::text("storageFullTitle")));
    press(onlyAlert(), 0);
    QTRY_VERIFY(AlertView::visibleAlerts().isEmpty());
    AppPaths::failWritesForTests(0);
    StorageFull::resetForTests();
}
