// Adding a unit as a user does, from the control screens' entry to the new unit on the
// control tab: the network list, the password, the form with its run, the binding and the
// hand-over, and the ways the road fails.
#include "ProvisioningRoadFixture.h"

#include <QPointer>

#include "DrawnScreen.h"
#include "TestEnvironment.h"

#include "kit/ImageView.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "util/Settings.h"

#include <filesystem>

using namespace provisioning;

namespace {

std::string textAt(const std::vector<uint8_t>& body, size_t offset, size_t size = 32)
{
    const char* p = reinterpret_cast<const char*>(body.data() + offset);
    return std::string(p, strnlen(p, size));
}

uint32_t be32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8 |
           uint32_t(bytes[offset + 3]);
}

}  // namespace

TEST_F(ProvisioningRoadTest, ANewUnitIsConfiguredBoundAndFoundOnTheHomeNetwork)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->tableView()->numberOfRowsInSection(0) == 3; }, kWaitMs));
    EXPECT_EQ(module->infoExchanges(), 1);
    EXPECT_TRUE(logHas("set pause monitor [1]"));
    // Strongest first, each with the module's signal level as a plain number beside the name
    // and the arrow to go on.
    EXPECT_EQ(shownNetworks(list), (std::vector<std::pair<QString, QString>>{
                                       {"HomeNet", "-40"}, {"Cafe", "-60"}, {"Neighbour", "-75"}}));
    std::vector<Label*> levels;
    for (int row = 0; row < 3; ++row) {
        TableViewCell* cell = list->tableView()->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->findChild<ImageView*>("arrow") && cell->findChild<ImageView*>("arrow")->isVisible());
        levels.push_back(cell->detailTextLabel());
    }
    // Each level is drawn, once the list is in sight (the search's wait may still be fading over it).
    const bool drawn = waitFor([&] {
        for (Label* level : levels)
            if (!level->isVisible() || DrawnScreen::inkPixels(UserInput::frameInWindow(level), 40) < 10)
                return false;
        return true;
    }, kWaitMs);
    EXPECT_TRUE(drawn);
    saveScreenshot(app->window(), "provisioning_network_list");

    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    setNickName(form, "Study");
    tap(form->nextButton());
    ASSERT_TRUE(waitFor([&] { return form->progressAlertView() && form->progressAlertView()->visible(); }, kWaitMs));

    ASSERT_TRUE(module->waitForConfigMessages(1, std::chrono::milliseconds(kWaitMs)));
    const auto header = module->lastConfigHeader();
    const auto body = module->lastConfigBody();
    ASSERT_EQ(body.size(), 652u);
    EXPECT_EQ(be32At(header, 0), 26003u);
    EXPECT_EQ(textAt(body, 64), "0000000000000000C040000000041410");
    EXPECT_EQ(textAt(body, 96), "Study");
    EXPECT_EQ(textAt(body, 288), "HomeNet");
    EXPECT_EQ(textAt(body, 320), provisioning::kPassword);
    EXPECT_EQ(be32At(body, 384), 1u);
    EXPECT_EQ(textAt(body, 516, 64), "127.0.0.1");
    EXPECT_EQ(be32At(body, 580), uint32_t(relay.port()));

    ASSERT_TRUE(waitFor([&] { return !requestsTo("device/dev_bind").empty(); }));
    const auto bind = requestsTo("device/dev_bind").front();
    bool boundTheUnit = false;
    for (const auto& field : bind.fields)
        if (field.name == "dev")
            boundTheUnit = field.child("id") == kModuleMac && field.child("name") == "Study";
    EXPECT_TRUE(boundTheUnit);

    // The hand-over: the manager starts again, "InitFinished" brings the menu back.
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));
    EXPECT_TRUE(overlayGone());
    // The control tab itself says the unit is in: no alert stands over it.
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(XUIAlertView::getAlertOnshow(), nullptr);
    saveScreenshot(app->window(), "provisioning_handed_over");
    EXPECT_EQ(loginScreen()->userName()->text(), QString(kAccount));
    std::shared_ptr<Aircon> unit;
    ASSERT_TRUE(waitFor([&] {
        for (const auto& group : manager()->airconArr())
            for (const auto& candidate : group)
                if (QString::fromStdString(candidate->WiFiMac()).compare(kModuleMac, Qt::CaseInsensitive) == 0)
                    unit = candidate;
        return unit != nullptr;
    }));
    UnitStandIn* newUnit = module->configuredUnit();
    ASSERT_TRUE(newUnit);
    ASSERT_TRUE(newUnit->waitForConnections(1, std::chrono::milliseconds(kRoadWaitMs)));
    const size_t before = newUnit->receivedMessages().size();
    const auto command = unit->produceCommand("20e001", "30e002", 0);
    ASSERT_TRUE(command);
    unit->setPower(1, command);
    ASSERT_TRUE(newUnit->waitForMessages(before + 1, std::chrono::milliseconds(kWaitMs)));
    EXPECT_FALSE(logHas(provisioning::kPassword));
    std::vector<std::string> stages;
    {
        std::lock_guard lock(logMutex);
        for (const auto& line : log)
            if (line.find("configuration run: stage") != std::string::npos)
                stages.push_back(line.substr(line.find("stage")));
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"stage 1", "stage 2", "stage 3"}));
}

// "Try again" pressed as soon as the not-found alert shows, while the first search's alert is
// still fading out: the new search shows a searching alert of its own until its answer comes.
TEST_F(ProvisioningRoadTest, TryingAgainAtOnceShowsTheNewSearchsOwnSearchingAlert)
{
    findWifiViewController* list = openNetworkList();  // no module listens
    ASSERT_TRUE(list);
    AlertView* notFound = visibleAlertWithTag(findWifiViewController::kNotFoundAlertTag);
    ASSERT_TRUE(notFound);
    const QPointer<BQAlertView> first = list->searchingAlert();  // fading out, or gone already
    EXPECT_TRUE(!first || first->isDismissing());
    QPointer<AlertView> shown = notFound;
    press(notFound, 0);
    ASSERT_TRUE(waitFor([&] {
        const BQAlertView* searching = list->searchingAlert();
        return searching && searching != first.data() && searching->visible();
    }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return !shown; }, kWaitMs));
    notFound = visibleAlertWithTag(findWifiViewController::kNotFoundAlertTag);
    ASSERT_TRUE(notFound);
    ASSERT_TRUE(waitFor([&] { return !list->searchingAlert() || !list->searchingAlert()->visible(); }, kWaitMs));
    press(notFound, 1);  // leave
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
    closeApp();
}

TEST_F(ProvisioningRoadTest, AModuleThatDoesNotAnswerGivesTheNotFoundAlertWhichSearchesAgainOrLeaves)
{
    const std::string opened = TestEnvironment::tempRoot() + "/wifi-settings-opened";
    struct Case {
        const char* name;
        bool listening;
        ModuleStandIn::InfoReply reply;
        bool settingsCommand;  // a program that opens the machine's Wi-Fi settings is set
    };
    for (const Case& c : {Case{"not listening", false, ModuleStandIn::InfoReply::Normal, false},
                          Case{"malformed", true, ModuleStandIn::InfoReply::WrongBodyLength, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(opened);
        Settings::shared().set("device", "wifi_settings_command", c.settingsCommand ? "touch " + opened : "");
        if (c.listening) {
            startModule();
            module->setInfoReply(c.reply);
        }
        findWifiViewController* list = openNetworkList();
        ASSERT_TRUE(list);
        // The alert with blocks: white, the message left-aligned, a button for each way on,
        // Wi-Fi settings only when the machine can open them; it stays out of the one-alert slot.
        AlertView* notFound = visibleAlertWithTag(findWifiViewController::kNotFoundAlertTag);
        ASSERT_TRUE(notFound);
        EXPECT_EQ(notFound->boxColor(), QColor(Qt::white));
        EXPECT_EQ(notFound->messageAlignment(), Qt::AlignLeft);
        EXPECT_EQ(notFound->message(), homeroad::text("TipsNotFindWifiForZAC"));
        ASSERT_EQ(notFound->numberOfButtons(), c.settingsCommand ? 3 : 2);
        EXPECT_EQ(notFound->buttonTitleAtIndex(0), homeroad::text("TryToReConncet"));
        EXPECT_EQ(notFound->buttonTitleAtIndex(1), homeroad::text("cancel"));
        if (c.settingsCommand) {
            EXPECT_EQ(notFound->buttonTitleAtIndex(2), homeroad::text("openWifiSettings"));
        }
        EXPECT_EQ(XUIAlertView::getAlertOnshow(), nullptr);
        saveScreenshot(app->window(), QString("provisioning_not_found_%1").arg(c.settingsCommand ? "settings" : "plain"));
        QPointer<AlertView> shown = notFound;
        press(notFound, 0);  // try again: a new search, the same answer
        ASSERT_TRUE(waitFor([&] { return !shown; }, kWaitMs));
        notFound = visibleAlertWithTag(findWifiViewController::kNotFoundAlertTag);
        ASSERT_TRUE(notFound);
        if (c.listening) {
            EXPECT_GE(module->infoRequests(), 4);
        }
        if (c.settingsCommand) {
            // The settings open, and the alert waits for the user's return; no new search.
            const int searches = c.listening ? module->infoRequests() : 0;
            shown = notFound;
            press(notFound, 2);
            ASSERT_TRUE(waitFor([&] { return !shown; }, kWaitMs));
            notFound = visibleAlertWithTag(findWifiViewController::kNotFoundAlertTag);
            ASSERT_TRUE(notFound);
            EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(opened); }, kWaitMs));
            if (c.listening) {
                EXPECT_EQ(module->infoRequests(), searches);
            }
        }
        EXPECT_EQ(top<findWifiViewController>(), list);
        press(notFound, 1);  // leave
        ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
        EXPECT_TRUE(logHas("set pause monitor [0]"));
        closeApp();
        if (module)
            module->stop();
        module.reset();
    }
}

TEST_F(ProvisioningRoadTest, EveryConfigurationRefusedEndsInTheFailureAlertWithTheFormAsItWas)
{
    startModule();
    module->setRefuseConfigurations(5);
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    setNickName(form, "Attic");
    tap(form->nextButton());
    XUIAlertView* failed = alertWithTag(13208);
    ASSERT_TRUE(failed);
    EXPECT_EQ(module->configMessages(), 3);
    EXPECT_TRUE(unboundRows().empty());
    EXPECT_EQ(top<AtempBindViewController>(), form);
    EXPECT_EQ(form->nickNameField()->text(), "Attic");
    EXPECT_TRUE(requestsTo("device/dev_bind").empty());
    press(failed, 0);
    EXPECT_TRUE(waitFor([&] { return XUIAlertView::getAlertOnshow() == nullptr; }, kWaitMs));
}

// Up to the no-connection alert: the module configured, the cloud out of reach since.
AlertView* ProvisioningRoadTest::runUntilNoConnection(bool anotherAlertOnShow)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    if (!list)
        return nullptr;
    // The internet is gone once the machine left the module's network.
    Settings::shared().set("network", "probe_port", std::to_string(homeroad::freeLoopbackPort()));
    AtempBindViewController* form = openForm(list);
    if (!form)
        return nullptr;
    tap(form->nextButton());
    // Another part of the app says something meanwhile, through the one-alert slot.
    if (anotherAlertOnShow)
        XUIAlertView::showAlert({}, "Another word", nullptr, "OK");
    AlertView* noConnection = visibleAlertWithTag(AtempBindViewController::kNoConnectionAlertTag);
    EXPECT_EQ(unboundRows().size(), 1u);
    return noConnection;
}

TEST_F(ProvisioningRoadTest, TheNoConnectionAlertShowsWhileAnotherAlertIsOnShowAndItsAnswerGoesOn)
{
    AlertView* noConnection = runUntilNoConnection(true);
    ASSERT_TRUE(noConnection);
    EXPECT_TRUE(noConnection->isVisible());
    EXPECT_EQ(noConnection->message(), homeroad::text("NoConnectionReachable"));
    ASSERT_TRUE(XUIAlertView::getAlertOnshow());
    EXPECT_EQ(XUIAlertView::getAlertOnshow()->message(), "Another word");
    Settings::shared().set("network", "probe_port", std::to_string(standin.port()));
    press(noConnection, 1);
    ASSERT_TRUE(waitFor([&] { return !requestsTo("device/dev_bind").empty(); }));
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));
}

TEST_F(ProvisioningRoadTest, AnUnreachableCloudAsksAgainUntilSureFindsItAndTheUnitIsBound)
{
    AlertView* noConnection = runUntilNoConnection();
    ASSERT_TRUE(noConnection);
    const QPointer<AlertView> first = noConnection;
    press(noConnection, 1);  // still unreachable: asked again
    ASSERT_TRUE(waitFor([&] { return !first || !first->isVisible(); }, kWaitMs));
    noConnection = visibleAlertWithTag(AtempBindViewController::kNoConnectionAlertTag);
    ASSERT_TRUE(noConnection);
    EXPECT_TRUE(requestsTo("device/dev_bind").empty());
    Settings::shared().set("network", "probe_port", std::to_string(standin.port()));
    press(noConnection, 1);
    ASSERT_TRUE(waitFor([&] { return !requestsTo("device/dev_bind").empty(); }));
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));
}

TEST_F(ProvisioningRoadTest, GivingUpAtTheNoConnectionAlertDropsTheUnboundUnitAndLogsInWithoutIt)
{
    AlertView* noConnection = runUntilNoConnection();
    ASSERT_TRUE(noConnection);
    press(noConnection, 0);
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));
    EXPECT_TRUE(unboundRows().empty());
    EXPECT_TRUE(requestsTo("device/dev_bind").empty());
    Settings::shared().set("network", "probe_port", std::to_string(standin.port()));
}

// The wait of the hand-over stands over the form's rows: its message and its cancel read on a
// ground of their own, nothing of the rows under them showing through.
TEST_F(ProvisioningRoadTest, TheHandOversWaitReadsOverTheFormsRows)
{
    AlertView* noConnection = runUntilNoConnection();
    ASSERT_TRUE(noConnection);
    AtempBindViewController* form = top<AtempBindViewController>();
    ASSERT_TRUE(form);
    press(noConnection, 0);  // giving up: the unit manager starts again behind the wait
    QWidget* cancel = UserInput::waitForReachableNamed("waitCancelButton");
    ASSERT_TRUE(cancel);
    ASSERT_EQ(top<AtempBindViewController>(), form);
    QWidget* dark = cancel;
    while (dark && dark->objectName() != "waitOverlay")
        dark = dark->parentWidget();
    ASSERT_TRUE(dark);
    auto* message = dark->findChild<Label*>("waitLabel");
    auto* spinner = dark->findChild<QWidget*>("waitSpinner");
    ASSERT_TRUE(message && spinner);
    EXPECT_EQ(message->text(), homeroad::text("ProcessingStatus"));
    const QRectF messageArea = UserInput::frameInWindow(message);
    const QRectF cancelArea = UserInput::frameInWindow(cancel);
    // The form's rows lie under both.
    const auto underRows = [&](const QRectF& area) {
        for (TableViewCell* row : form->tableView()->visibleCells())
            if (row->isVisible() && UserInput::frameInWindow(row).intersects(area))
                return true;
        return false;
    };
    ASSERT_TRUE(underRows(messageArea));
    ASSERT_TRUE(underRows(cancelArea));
    // What the wait shows where its texts stand is the same with the form's rows and without
    // them (the spinner turns meanwhile: its square is left out).
    const QImage overRows = DrawnScreen::windowPicture();
    View::setViewHidden(form->tableView(), true);
    const QImage overPage = DrawnScreen::windowPicture();
    View::setViewHidden(form->tableView(), false);
    const QRect turning = UserInput::frameInWindow(spinner).toAlignedRect();
    const auto differing = [&](const QRectF& area) {
        int count = 0;
        const QRect pixels = area.toAlignedRect().intersected(overRows.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (!turning.contains(x, y) && overRows.pixel(x, y) != overPage.pixel(x, y))
                    ++count;
        return count;
    };
    EXPECT_EQ(differing(messageArea), 0);
    EXPECT_EQ(differing(cancelArea), 0);
    EXPECT_GE(DrawnScreen::inkContrast(messageArea), 4.5);
    EXPECT_GE(DrawnScreen::inkContrast(cancelArea), 4.5);
    saveScreenshot(app->window(), "provisioning_hand_over_wait");
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));
}
