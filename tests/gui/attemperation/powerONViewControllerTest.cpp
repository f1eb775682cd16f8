// The powered-on page as a user meets it: what it shows for each reported mode and wind, the
// mode clips (through a recording player), the lists tapped on the window and what reaches the
// unit stand-in byte for byte, the confirmation before a running sleep curve is cancelled, the
// cloud-mode weather alert, the function strip and the week timers fetched on each appearance.
#include "ControlPageFixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWindow>

#include <array>
#include <map>

#include "DeviceOperations.h"

#include "PageParts.h"
#include "ControlTimings.h"
#include "powerONViewController.h"
#include "powerONViewControllerDelegate.h"

#include "SleepCurveManagerLink.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "shell/FunctionStatusBar.h"
#include "shell/QueuePlayer.h"
#include "shell/XAVPlayerController.h"
#include "shell/XUIAlertView.h"
#include "basic/TransmitDevice.h"

using namespace controlpage;

namespace {

// A queue player that records what it is asked: the clips queued, plays and pauses.
class RecordingPlayer : public QueuePlayer {
public:
    // The counts live outside the player because the page is given the player and the test keeps
    // no pointer to it. Both sides share this record, so a test can still read it after the page
    // has dropped its player.
    struct Record {
        int plays = 0;
        int pauses = 0;
        bool playing = false;
        std::vector<QString> queued;
    };
    explicit RecordingPlayer(std::shared_ptr<Record> record) : m_record(std::move(record)) {}
    void play() override
    {
        ++m_record->plays;
        m_record->playing = true;
    }
    void pause() override
    {
        ++m_record->pauses;
        m_record->playing = false;
    }
    bool isPlaying() const override { return m_record->playing; }
    // Ids start at 1 and rise by one per clip. They carry on across removeAllItems, so an id is
    // not handed out twice by one player.
    ItemId addItem(const QString& path) override
    {
        m_record->queued.push_back(path);
        return m_next++;
    }
    // Removing a single clip leaves the recorded list as it is. The list therefore holds what was
    // queued since the last removeAllItems, and its front is the first clip of the current batch
    // rather than the clip now playing.
    void removeItem(ItemId) override {}
    void removeAllItems() override { m_record->queued.clear(); }
    std::vector<QString> queuedPaths() const override { return m_record->queued; }
    // With no video widget from this player, the tests that use it check which clips were asked
    // for and not what is painted.
    QWidget* videoView() override { return nullptr; }

private:
    std::shared_ptr<Record> m_record;
    ItemId m_next = 1;
};

// Keeps what the page tells its delegate: each enable value in the order it came, and how often a
// pending spoken request was dropped. Both grow for the whole test, so checks compare with an
// earlier reading or with the full history.
class MainScreen : public powerONViewControllerDelegate {
public:
    void setTopCtrlEnable(bool enable) override { enables.push_back(enable); }
    void discardAudioCommand() override { ++discarded; }
    std::vector<bool> enables;
    int discarded = 0;
};

}  // namespace

// Holds everything the page reports to, so that a test acts through taps and unit reports and then
// reads these fields. The page's callbacks write into the fixture, which makes it necessary that
// the fixture outlives the page.
class powerONViewControllerTest : public ControlPageTest {
protected:
    void TearDown() override
    {
        // The time scale is static and outlives the fixture. Resetting it here rather than at the
        // end of each test also covers a test that stops early at a failed ASSERT, so a scale of
        // 1000 does not reach the next one.
        ControlTimings::setScaleForTests(1.0);
        ControlPageTest::TearDown();
    }

    // Builds and shows a new page and may be called several times in one test. Delegates, links
    // and the player maker are set before show, because appearing already starts work that uses
    // them, such as the week timer fetch that ends in setWeektimingArray.
    powerONViewController* showPage()
    {
        page = new powerONViewController();
        page->setIndicatorDelegate(&indicator);
        page->setTopCtrlEnableDelegate(&mainScreen);
        powerONViewController::Links links;
        links.openExtraFunctions = [this] { ++extraFunctionsOpened; };
        links.switchToTab = [this](int index) { tabs.push_back(index); };
        // The set is looked up at the moment of the call, so a test may add an address after the
        // page is shown and see the effect at its next refresh.
        links.isWeektimingWorking = [this](const std::string& mac) { return timerMacs.count(mac) > 0; };
        // Notes only whether a list came with the call, not its content; the number of entries
        // tells how many fetches have reported back.
        links.setWeektimingArray = [this](const auto& list) { timerLists.push_back(list.has_value()); };
        links.showCityPicker = [this] { ++cityPickers; };
        page->setLinks(links);
        // A copy of the shared pointer is captured instead of the fixture, so the maker and the
        // players it makes keep the record alive by themselves.
        auto record = clips;
        page->setPlayerMaker([record] { return std::make_unique<RecordingPlayer>(record); });
        show(page);
        return page;
    }

    // The main control screen's refresh of a switched-on unit.
    void refresh(unsigned layout = powerONViewController::AirConditionerLayout)
    {
        // The layout is settled before the status is written into it. The caller must pass the
        // layout that belongs to the focused unit, since nothing here derives it from the unit.
        page->reconstructViewForACType(layout);
        page->updateViewStatus();
    }

    // The user opens a list and taps a choice in it.
    static void choose(Button* opener, Button* choice)
    {
        // A failed ASSERT here leaves only this helper, not the test that called it, so the
        // caller's later checks still run. The choice is tested after the first tap because it can
        // be reached only once its list is open.
        ASSERT_TRUE(UserInput::isReachable(opener));
        UserInput::tap(opener);
        ASSERT_TRUE(UserInput::isReachable(choice));
        UserInput::tap(choice);
    }

    // A switched-on air conditioner in a mode (report byte) and wind (report byte).
    static void running(UnitStandIn::StatusData& d, uint8_t mode, uint8_t wind)
    {
        // Bit 0 of byte 17 is the power bit. It is OR-ed in so that other functions already set in
        // that byte stay on, whereas the mode and wind bytes are replaced whole.
        d[17] = uint8_t(d[17] | 0x01);
        d[11] = mode;
        d[13] = wind;
    }

    RecordingIndicator indicator;
    MainScreen mainScreen;
    std::shared_ptr<RecordingPlayer::Record> clips = std::make_shared<RecordingPlayer::Record>();
    // Becomes null by itself when the page is deleted, as happens in the tests that delete the
    // host between rounds and then call showPage again.
    QPointer<powerONViewController> page;
    int extraFunctionsOpened = 0;
    int cityPickers = 0;
    std::vector<int> tabs;
    std::set<std::string> timerMacs;
    std::vector<bool> timerLists;
};

// One page goes through all the cases in turn, so each refresh is also a change from the mode
// before it. That is what lets the test tell a clip that starts anew from one that simply keeps
// playing.
TEST_F(powerONViewControllerTest, EachReportedModeShowsItsButtonClipAndWord)
{
    // The report byte and the page's mode index are numbered differently: byte 3 is index 4, while
    // byte 4 is index 2. Index 3 has two bytes, 0x30 and 0, and only 0x30 counts as real cloud and
    // locks the wind button.
    struct Case {
        uint8_t reportByte;
        int mode;
        const char* picture;
        const char* clip;
        const char* word;
        bool realCloud;
        bool windEnabled;
        bool autoWindShown;
    };
    const Case cases[] = {
        {1, 0, "home_icon_len.png", "airMode_Cold", "Cooling mode", false, true, true},
        {2, 1, "home_icon_re.png", "airMode_Hot", "Heating mode", false, true, true},
        {4, 2, "home_icon_shi.png", "airMode_Dedamp", "Dehumidifying mode", false, true, true},
        {3, 4, "home_icon_air.png", "airMode_Air", "AIR adapting mode", false, true, false},
        {0x30, 3, "home_icon_yun.png", "airMode_Cloud", "Cloud adapting mode", true, false, true},
        {0, 3, "home_icon_yun.png", "airMode_Cloud", "Cloud adapting mode", false, true, true},
    };
    auto placed = placeUnits({kAcType});
    showPage();
    // Starts from no mode, so the first case counts as a change and has to start its clip.
    int previousMode = powerONViewController::NoMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        report(placed[0], [&](auto& d) { running(d, c.reportByte, 1); });
        // Read just before the refresh, so the difference afterwards belongs to this case alone.
        // For byte 0 after byte 0x30 the index stays 3, started is 0 and the count must not move.
        const int plays = clips->plays;
        refresh();
        // Run modes 254 and 0 both show cloud adaptive: the second starts no clip of its own.
        const int started = c.mode != previousMode ? 1 : 0;
        previousMode = c.mode;
        EXPECT_EQ(page->currentMode(), c.mode);
        EXPECT_EQ(page->modeButton()->imageForState(Control::Normal).name(), c.picture);
        EXPECT_TRUE(page->modeListButton(c.mode)->isSelected());
        EXPECT_EQ(page->bgMovieCtrl()->resourceName(), c.clip);
        ASSERT_FALSE(clips->queued.empty());
        EXPECT_TRUE(clips->queued.front().endsWith(QString(c.clip) + ".mp4"));
        EXPECT_EQ(clips->plays, plays + started);
        EXPECT_TRUE(clips->playing);
        EXPECT_TRUE(page->modeImgView()->isVisible());
        EXPECT_EQ(page->hintLabel()->text(), text(c.word));
        EXPECT_EQ(page->isRealCloud(), c.realCloud);
        EXPECT_EQ(page->isRealWind(), c.mode == powerONViewController::AirAdaptive);
        EXPECT_EQ(page->windButton()->isEnabled(), c.windEnabled);
        // Wind byte 1 is reported in every case and normally shows as middle. In real cloud mode
        // the page shows automatic wind instead, whatever the report says.
        EXPECT_EQ(page->currentWind(), c.realCloud ? int(powerONViewController::WindAuto) : int(powerONViewController::WindMiddle));
        EXPECT_EQ(page->windListButton(powerONViewController::WindAuto)->isHidden(), !c.autoWindShown);
    }
    // The same mode again: neither clip nor word start again, unless a group switch just ended.
    const int plays = clips->plays;
    refresh();
    EXPECT_EQ(clips->plays, plays);
    // The flag makes the next refresh treat the mode as new although it is still index 3, hence
    // exactly one more play.
    page->setSwitchGroupSts(true);
    refresh();
    EXPECT_EQ(clips->plays, plays + 1);
    page->setVideoPause(true);
    EXPECT_FALSE(clips->playing);
    page->setVideoPause(false);
    EXPECT_TRUE(clips->playing);
}

// Walks one page through the wind bytes with the mode fixed at 2, a mode in which automatic wind
// is offered. Byte 9 lies outside the known range 0 to 3 and must fall back to automatic rather
// than leave the previous choice selected.
TEST_F(powerONViewControllerTest, EachReportedWindShowsItsButton)
{
    const struct {
        uint8_t reportByte;
        int wind;
        const char* picture;
    } cases[] = {{0, 2, "mainView_Wind_Big_pressed.png"},
                 {1, 1, "mainView_Wind_Mid_pressed.png"},
                 {2, 0, "mainView_Wind_Small_pressed.png"},
                 {3, 3, "mainView_Wind_Auto_pressed.png"},
                 {9, 3, "mainView_Wind_Auto_pressed.png"}};
    auto placed = placeUnits({kAcType});
    showPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        report(placed[0], [&](auto& d) { running(d, 2, c.reportByte); });
        refresh();
        EXPECT_EQ(page->currentWind(), c.wind);
        EXPECT_EQ(page->windButton()->imageForState(Control::Normal).name(), c.picture);
        EXPECT_TRUE(page->windListButton(c.wind)->isSelected());
    }
    // This function takes the manager's wind speed, which is not the report byte. A report byte of
    // 0 means high wind, but a speed of 0 is no known speed and gives automatic, and so does 5.
    EXPECT_EQ(powerONViewController::windIndexForSpeed(5), int(powerONViewController::WindAuto));
    EXPECT_EQ(powerONViewController::windIndexForSpeed(0), int(powerONViewController::WindAuto));
}

// Starts from heating, middle wind and 21 degrees. A tap on heating must then send nothing, and
// the first real command has known settings to differ from. The 21 also makes the later jump to 24
// in air adaptive visible.
TEST_F(powerONViewControllerTest, ModesAndWindsFromTheListsReachTheUnitAndTheShownOneSendsNothing)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) {
        running(d, 2, 1);
        setTemperatureOf(d, 21);
    });
    showPage();
    refresh();

    // The shown mode: the list closes and the wait ends at once.
    const size_t start = placed[0].sim->receivedMessages().size();
    // Counted from here because the page may already have dropped a request while it was being
    // shown and refreshed.
    const int discardedBefore = mainScreen.discarded;
    choose(page->modeButton(), page->modeListButton(powerONViewController::Heat));
    EXPECT_FALSE(page->modeBtnsListView()->isVisible());
    EXPECT_EQ(indicator.shows.load(), 1);
    EXPECT_EQ(indicator.hides.load(), 1);
    // No reply will come: a spoken request waiting for one is dropped.
    EXPECT_EQ(mainScreen.discarded, discardedBefore + 1);
    // The check for an empty list means something only after a command would have had the time to
    // arrive, so delivery is awaited first.
    commandsDelivered(placed[0]);
    EXPECT_TRUE(commandsOf(*placed[0].sim, start).empty());

    // The change is applied to a copy of the unit's current settings, because a command states the
    // full settings and not just the attribute that was tapped.
    struct Case {
        const char* name;
        bool isMode;
        int index;
        std::function<void(UnitStandIn::StatusData&)> expect;  // the settings the command states
    };
    // The order matters, as each case starts from what the one before left in the unit. Automatic
    // wind sets byte 13 to 3; air adaptive has no automatic wind and so moves it to 2, and the
    // closing heat case changes byte 11 alone, keeping wind 2 and 24 degrees.
    const Case cases[] = {
        {"cool", true, powerONViewController::Cool, [](auto& d) { d[11] = 1; }},
        {"dehumidify", true, powerONViewController::Dehumidify, [](auto& d) { d[11] = 4; }},
        {"high wind", false, powerONViewController::WindHigh, [](auto& d) { d[13] = 0; }},
        {"low wind", false, powerONViewController::WindLow, [](auto& d) { d[13] = 2; }},
        {"auto wind", false, powerONViewController::WindAuto, [](auto& d) { d[13] = 3; }},
        // Air adaptive keeps a set wind, and the unit's own temperature is 24.
        {"air adaptive", true, powerONViewController::AirAdaptive, [](auto& d) {
             d[11] = 3;
             d[13] = 2;
             setTemperatureOf(d, 24);
         }},
        {"heat", true, powerONViewController::Heat, [](auto& d) { d[11] = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied before the tap, while the unit still has its old settings; after the answer the
        // copy would already hold the change.
        auto expected = placed[0].sim->statusData();
        c.expect(expected);
        const size_t before = placed[0].sim->receivedMessages().size();
        const int shows = indicator.shows.load();
        if (c.isMode)
            choose(page->modeButton(), page->modeListButton(c.index));
        else
            choose(page->windButton(), page->windListButton(c.index));
        EXPECT_EQ(indicator.shows.load(), shows + 1);
        const auto sent = waitForCommands(*placed[0].sim, before, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].frame, acSettingsFrame(expected));
        // The unit's answer, then the main control screen's refresh.
        ASSERT_TRUE(waitFor([&] { return c.isMode ? page->modeIndexForRunMode(manager->getRunMode()) == c.index
                                                  : page->windIndexForSpeed(manager->getWindSpeed()) == c.index; }));
        // The page takes its current mode and wind from a refresh, and the next tap is compared
        // with what is shown. Without this, the following case would start from a stale page.
        refresh();
        EXPECT_EQ(c.isMode ? page->currentMode() : page->currentWind(), c.index);
    }
    // The one hide is still that of the tap on the shown mode. Each command that really went out
    // raised the indicator and left it up, since here the page itself does not end that wait.
    EXPECT_EQ(indicator.hides.load(), 1);
}

// Follows one tap along two paths: the request to the service, which brings the weather, and the
// command to the unit, whose answer brings the mode. The alert needs both, so the test waits for
// each before it refreshes the page.
TEST_F(powerONViewControllerTest, CloudAdaptiveAsksTheServiceAndItsWeatherLeadsToTheCityPicker)
{
    // The service answers with the weather of the unit's city: Beijing, sunny, 25 degrees.
    cloudstandin::DeviceOperations devices(standin, accounts);
    auto placed = placeUnits({kAcType});
    cloudstandin::DeviceOperations::Unit bound;
    // The service must know the unit by the same address the page will send, so the unit has to be
    // placed before it is registered here.
    bound.mac = placed[0].unit->WiFiMac();
    bound.groupId = "G1";
    bound.groupName = "Living";
    devices.addUnit(kAccount, bound);
    report(placed[0], [](auto& d) { running(d, 1, 1); });
    showPage();
    refresh();

    const size_t before = placed[0].sim->receivedMessages().size();
    choose(page->modeButton(), page->modeListButton(powerONViewController::CloudAdaptive));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(cloudstandin::DeviceOperations::kCloudModePath).empty(); }));
    const auto cloud = requestsTo(cloudstandin::DeviceOperations::kCloudModePath);
    EXPECT_EQ(cloud[0].field("mac"), placed[0].unit->WiFiMac());
    EXPECT_EQ(cloud[0].field("session"), User::getLoginUser()->session());
    const auto sent = waitForCommands(*placed[0].sim, before, 1);
    ASSERT_EQ(sent.size(), 1u);
    // The unit may or may not have applied the command by now. Both cases give the same
    // expectation, because every field the command changes is overwritten below.
    auto expected = placed[0].sim->statusData();
    expected[11] = 0;  // "30e0M1", with auto wind and 24 degrees
    expected[13] = 3;
    setTemperatureOf(expected, 24);
    EXPECT_EQ(sent[0].frame, acSettingsFrame(expected));
    // The weather arrives independently of the unit's answer. If the refresh came first it would
    // find no record and show no alert.
    ASSERT_TRUE(waitFor([&] { return page->weatherForCloud().has_value(); }));

    // The unit's answer refreshes the page: cloud adaptive with auto wind brings the weather once.
    ASSERT_TRUE(waitFor([&] { return manager->getRunMode() == 0 && manager->getWindSpeed() == 6; }));
    refresh();
    AlertView* alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), powerONViewController::kCloudModeAlertTag);
    EXPECT_EQ(alert->message(), text("cityWeatherMode").arg("Beijing", "Sunny", "25"));
    // Showing the alert uses up the record. That is why the second refresh below brings no further
    // alert although the mode and wind are unchanged.
    EXPECT_FALSE(page->weatherForCloud().has_value());
    // Button 0 leads to the city picker; button 1, tapped in the tests below, closes the alert and
    // keeps the city.
    UserInput::tap(alert->buttonAtIndex(0));
    EXPECT_EQ(cityPickers, 1);
    refresh();
    backgroundWorkDone();
    EXPECT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
}

// The weather alert keeps the temperature and its unit on one line ("25 °C"), in every language.
TEST_F(powerONViewControllerTest, TheWeatherAlertKeepsTheTemperatureWithItsUnit)
{
    auto placed = placeUnits({kAcType});
    // Mode 0 with wind 3 is cloud adaptive with automatic wind, the state in which a refresh turns
    // a waiting weather record into an alert. The record is set by hand below, so no service is
    // needed.
    report(placed[0], [](auto& d) { running(d, 0, 3); });
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setInterfaceLanguage(language);
        showPage();
        Weather record;
        record.setCityName("Beijing");
        record.setStrType("Sunny");
        record.setTemp(25);
        page->setWeatherForCloud(record);
        refresh();
        AlertView* alert = onlyAlert();
        ASSERT_TRUE(alert);
        // The alert's box lies on the window.
        Label* message = nullptr;
        for (Label* label : Window::mainWindow()->findChildren<Label*>("alertMessage"))
            if (label->isVisible())
                message = label;
        ASSERT_TRUE(message);
        // The message's lines as the label breaks them within its width.
        QTextLayout layout(message->text(), message->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line's start and length are read, since a
            // QTextLine holds its share of the text only once it has been laid out.
            line.setLineWidth(message->frame().width());
            lines.append(message->text().mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        const QString shown = lines.join(" | ");
        // If a break fell between the number and its unit, "25" would end one line and "°C" begin
        // the next, and no single line would contain both.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains("25") && line.contains(QString::fromUtf8("°C"));
        })) << shown.toStdString();
        UserInput::tap(alert->buttonAtIndex(1));
        // The alert takes a moment to go. The next language expects to find exactly one alert, so
        // this one must have left first.
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
    }
    setInterfaceLanguage("en");
}

// Escape and Return answer the cloud-mode alert as its "OK" does: the user who dismisses it
// from the keyboard keeps the city, and no city picker opens.
TEST_F(powerONViewControllerTest, DismissingTheWeatherAlertFromTheKeyboardKeepsTheCity)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 0, 3); });
    showPage();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        Weather record;
        record.setCityName("Beijing");
        record.setStrType("Sunny");
        record.setTemp(25);
        // Set again for each key, because the alert of the previous round used up its record.
        page->setWeatherForCloud(record);
        refresh();
        AlertView* alert = onlyAlert();
        ASSERT_TRUE(alert);
        ASSERT_EQ(alert->tag(), powerONViewController::kCloudModeAlertTag);
        UserInput::keyClick(key);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
        EXPECT_EQ(cityPickers, 0);
    }
}

// The Chinese weather alert never leaves the end of its question alone on its last line
// ("吗？"): whatever the city's name and the temperature, the last line holds at least three
// letters, and the text still fits its box.
TEST_F(powerONViewControllerTest, TheChineseWeatherAlertLeavesNoLoneLettersOnItsLastLine)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 0, 3); });
    setInterfaceLanguage("zh-Hans");
    showPage();
    // The names run from one to eight characters, and weather and temperature grow together with
    // i, adding two, four or six more. The filled-in text thus ranges from 3 characters (京, 晴, 5)
    // to 14 (the last name, 雷阵雨, -12), which moves the line break through many positions.
    const char* const cities[] = {"京", "北京", "石家庄", "乌鲁木齐", "呼和浩特市", "西双版纳州", "巴音郭楞州府", "克孜勒苏柯尔克孜"};
    const char* const weathers[] = {"晴", "多云", "雷阵雨"};
    for (const char* city : cities) {
        for (int i = 0; i < 3; ++i) {
            const int temperature = std::array{5, 25, -12}[size_t(i)];
            SCOPED_TRACE(std::string(city) + " " + weathers[i] + " " + std::to_string(temperature));
            Weather record;
            record.setCityName(city);
            record.setStrType(weathers[i]);
            record.setTemp(temperature);
            page->setWeatherForCloud(record);
            refresh();
            AlertView* alert = onlyAlert();
            ASSERT_TRUE(alert);
            Label* message = nullptr;
            for (Label* label : alert->presentation()->findChildren<Label*>("alertMessage"))
                message = label;
            ASSERT_TRUE(message);
            const QStringList lines = message->drawnLines();
            // With a single line there would be no break to judge, and the count below would
            // measure the whole message.
            ASSERT_GE(lines.size(), 2);
            int letters = 0;
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lines.back());
            // Each step goes from one grapheme boundary to the next until -1 marks the end.
            // Punctuation counts and blanks do not: for "吗？" the boundaries are 1 and 2, which
            // gives 2 letters and fails the limit of three.
            for (qsizetype start = 0, end; (end = graphemes.toNextBoundary()) >= 0; start = end)
                letters += lines.back().mid(start, end - start).trimmed().isEmpty() ? 0 : 1;
            EXPECT_GE(letters, 3) << lines.join(" | ").toStdString();
            EXPECT_TRUE(textFits(alert->presentation()));
            UserInput::tap(alert->buttonAtIndex(1));
            ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
        }
    }
    setInterfaceLanguage("en");
}

// The first record must lead to an alert with city, weather and temperature in that order. The
// second, which has no weather text, must vanish without one, and the city picker stays closed
// throughout.
TEST_F(powerONViewControllerTest, AWeatherAlertForADemoUnitSaysItsCityCannotChange)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 0, 3); });
    showPage();
    Weather record;
    record.setCityName("Roma");
    record.setStrType("Sunny");
    record.setTemp(21);
    page->setWeatherForCloud(record);
    refresh();
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("cityWeatherMode").arg("Roma", "Sunny", "21"));

    // A record without weather text is dropped silently.
    record.setStrType("");
    // Handed over while the first alert is still open, so it waits for the next refresh. That
    // refresh comes only after the alert has gone, which makes an empty alert list say something
    // about this record.
    page->setWeatherForCloud(record);
    UserInput::tap(onlyAlert()->buttonAtIndex(1));
    ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
    refresh();
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_FALSE(page->weatherForCloud().has_value());
    EXPECT_EQ(cityPickers, 0);
}

// Each kind of command is issued twice, first refused and then confirmed. The refusal must leave
// nothing behind that the confirmation could send in addition.
TEST_F(powerONViewControllerTest, WhileACurveRunsEachCommandAsksFirst)
{
    cloudstandin::SleepLineOperations sleepLines(standin, accounts);
    SleepCurveManagerLink::install(*manager);
    User::getLoginUser()->setControlSingel(true);
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 1, 1); });
    showPage();
    refresh();

    // The tag tells the page which kind of command its question belongs to, so each kind has its
    // own although the message is the same.
    struct Case {
        const char* name;
        int tag;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"mode", 21, [&] { choose(page->modeButton(), page->modeListButton(powerONViewController::Heat)); }},
        {"wind", 32, [&] { choose(page->windButton(), page->windListButton(powerONViewController::WindHigh)); }},
        {"several", 50, [&] { page->setMultiCMD({{"20e00c", "30e002"}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marked again on both the unit and the service in every round, because confirming in the
        // round before ended the curve.
        placed[0].unit->setBExecCurve(true);
        sleepLines.setRunning(kAccount, placed[0].unit->WiFiMac(), "curve9");
        // Refused: nothing goes out and the assistant forgets its answer.
        size_t before = placed[0].sim->receivedMessages().size();
        const int discarded = mainScreen.discarded;
        c.command();
        AlertView* alert = onlyAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), c.tag);
        EXPECT_EQ(alert->message(), text("cancelNowRunSleep"));
        // The wait must not begin while the question is open. The indicator comes up only after
        // button 0 has confirmed.
        EXPECT_FALSE(indicator.shown.load());
        UserInput::tap(alert->buttonAtIndex(1));
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().empty(); }));  // gone before the next one comes
        commandsDelivered(placed[0]);
        EXPECT_TRUE(commandsOf(*placed[0].sim, before).empty());
        EXPECT_EQ(mainScreen.discarded, discarded + 1);
        // A refused command must not stay stored, or a later confirmation could send it. This
        // matters most for the several-attribute case, where the page holds the command while it
        // asks.
        EXPECT_EQ(page->multiCommandInfo(), nullptr);

        // Confirmed: the curve stops on the service and the command waits for two messages.
        const size_t unexec = requestsTo(cloudstandin::SleepLineOperations::kUnexecPath).size();
        c.command();
        alert = onlyAlert();
        ASSERT_TRUE(alert);
        UserInput::tap(alert->buttonAtIndex(0));
        EXPECT_TRUE(indicator.shown.load());
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().empty(); }));
        const auto sent = waitForCommands(*placed[0].sim, before, 1);
        EXPECT_EQ(sent.size(), 1u);
        ASSERT_TRUE(waitFor([&] { return requestsTo(cloudstandin::SleepLineOperations::kUnexecPath).size() == unexec + 1; }));
        // The command thread has to finish before the messages are reported by hand, so that they
        // count towards this command's wait. After a confirmation one message is not enough; the
        // second completes it.
        AirconCMDThreadFunction::waitForCommandThreads();
        AirconCMDThreadFunction::oneMessageReceived();
        EXPECT_FALSE(AirconCMDThreadFunction::isAllMessageReceived());
        AirconCMDThreadFunction::twoMessageReceived();
        EXPECT_TRUE(AirconCMDThreadFunction::isAllMessageReceived());
        // No real reply ends the wait here, so the test ends it. The next round requires the
        // indicator to be down while its question is shown.
        indicator.hideIndicator();
        ASSERT_TRUE(waitFor([&] { return placed[0].sim->statusData() != UnitStandIn::StatusData{}; }));
        // Nothing is edited: the unit just reports the settings it now has, so the next round
        // starts from a page that agrees with the unit.
        report(placed[0], [](auto&) {});
        refresh();
    }
}

// Both units are marked as running a curve when their command goes out. What keeps the question
// away is therefore the command itself in the first half and the type of unit in the second.
TEST_F(powerONViewControllerTest, WithoutACurveOrForADesktopUnitOrToSwitchOffNothingIsAsked)
{
    cloudstandin::SleepLineOperations sleepLines(standin, accounts);
    SleepCurveManagerLink::install(*manager);
    User::getLoginUser()->setControlSingel(true);
    auto placed = placeUnits({kAcType, kDesktopType});
    for (auto& p : placed)
        report(p, [](auto& d) { running(d, 1, 1); });
    showPage();
    refresh();

    // A several-attribute command that switches off never asks.
    placed[0].unit->setBExecCurve(true);
    size_t before = placed[0].sim->receivedMessages().size();
    page->setMultiCMD({{"20e001", "30e001"}});
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(waitForCommands(*placed[0].sim, before, 1).size(), 1u);
    AirconCMDThreadFunction::waitForCommandThreads();
    // One message completes this wait, unlike the confirmed commands of the test above, which need
    // two because a curve is stopped as well.
    AirconCMDThreadFunction::oneMessageReceived();
    EXPECT_TRUE(AirconCMDThreadFunction::isAllMessageReceived());

    // A desktop unit is never asked.
    manager->setFocusedItemWith(1, false);
    placed[1].unit->setBExecCurve(true);
    refresh(powerONViewController::DesktopLayout);
    before = placed[1].sim->receivedMessages().size();
    choose(page->windButton(), page->windListButton(powerONViewController::WindHigh));
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(waitForCommands(*placed[1].sim, before, 1).size(), 1u);
}

// The member's only right is "20e001", which covers neither a wind nor a mode command. The page
// has already raised the indicator by then, so it must take it down itself and drop any spoken
// request that waits.
TEST_F(powerONViewControllerTest, ACommandTheRunnerCannotIssueEndsTheWait)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 1, 1); });
    showPage();
    refresh();
    User::getLoginUser()->setUserType(User::kMemberType);
    User::getLoginUser()->setOperRights("20e001");
    const size_t before = placed[0].sim->receivedMessages().size();
    // Low wind and heating both differ from the reported middle wind and cooling. A tap on a shown
    // value would also end the wait, but without ever trying a command, and would pass for the
    // wrong reason.
    choose(page->windButton(), page->windListButton(powerONViewController::WindLow));
    ASSERT_TRUE(waitFor([&] { return indicator.hides.load() == 1; }));
    EXPECT_EQ(mainScreen.discarded, 1);
    choose(page->modeButton(), page->modeListButton(powerONViewController::Heat));
    ASSERT_TRUE(waitFor([&] { return indicator.hides.load() == 2; }));
    EXPECT_TRUE(commandsOf(*placed[0].sim, before).empty());
    // The shown wind follows the unit's reports and not the tap, so a command that was never
    // issued leaves middle selected.
    EXPECT_EQ(page->currentWind(), int(powerONViewController::WindMiddle));
}

// Five report bytes' worth of settings are reduced to the icons on the strip, in the strip's own
// order. The timer icon comes from the page's link and not from the unit, and it leads to a
// different place from the function icons.
TEST_F(powerONViewControllerTest, TheStripShowsTheActiveFunctionsAndItsIconsOpenTheirScreens)
{
    auto placed = placeUnits({kAcType, kDesktopType});
    report(placed[0], [](auto& d) {
        running(d, 1, 1);
        d[15] = 0x03;                           // both swings
        d[16] = 0x80;                           // lock
        // The byte is assigned whole, which would wipe the power bit set by running, so 0x01 is
        // repeated here. The result is 0x49.
        d[17] = uint8_t(0x01 | 0x08 | 0x40);    // on, health, humidifying
        d[19] = 0x01;                           // fresh air
    });
    timerMacs.insert(placed[0].unit->WiFiMac());
    showPage();
    refresh();
    QStringList shown;
    for (QWidget* icon : page->funcBar()->icons())
        shown << icon->objectName();
    // Seven icons: two for the swings in byte 15, one for the lock, two for health and
    // humidifying, one for fresh air and one for the timer. The power bit has no icon.
    EXPECT_EQ(shown, QStringList({"af_jiankang", "af_xinfeng", "af_suoding", "af_shangxiafengxiang",
                                  "af_zuoyoufengxiang", "af_jiashi", "dingshi"}));
    UserInput::tap(page->funcBar()->icons().back());
    EXPECT_EQ(tabs, std::vector<int>{1});
    UserInput::tap(page->funcBar()->icons().front());
    EXPECT_EQ(extraFunctionsOpened, 1);

    // A desktop unit's strip stays empty, even while a week timer works for it.
    manager->setFocusedItemWith(1, false);
    // Both sources of icons are made active, the timer here and the health bit below, so an empty
    // strip can only come from the kind of unit.
    timerMacs.insert(placed[1].unit->WiFiMac());
    report(placed[1], [](auto& d) { d[17] = uint8_t(0x01 | 0x08); });
    refresh(powerONViewController::DesktopLayout);
    EXPECT_TRUE(page->funcBar()->icons().isEmpty());
}

// Counts fetches in two places, the requests at the service and the lists given to the page's
// link. Each step waits for its list before the next begins, so two fetches cannot be taken for
// one.
TEST_F(powerONViewControllerTest, EachAppearanceFetchesTheWeekTimersOfARealUser)
{
    cloudstandin::WeekTimingOperations weekTimings(standin, accounts);
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 1, 1); });
    showPage();
    ASSERT_TRUE(waitFor([&] { return timerLists.size() == 1; }));
    EXPECT_EQ(requestsTo(cloudstandin::WeekTimingOperations::kGetPath).size(), 1u);
    // A disappearance followed by an appearance stands for leaving the page and coming back; only
    // the second half is to fetch.
    host->beginAppearanceTransition(false, false);
    host->endAppearanceTransition();
    host->beginAppearanceTransition(true, false);
    host->endAppearanceTransition();
    ASSERT_TRUE(waitFor([&] { return timerLists.size() == 2; }));
    // A timer event pushed by the relay fetches them again.
    NotificationCenter::defaultCenter().post(TransmitDevice::kTimerEvent);
    ASSERT_TRUE(waitFor([&] { return timerLists.size() == 3; }));
    EXPECT_EQ(requestsTo(cloudstandin::WeekTimingOperations::kGetPath).size(), 3u);

    // The demo user's page still posts the event on appearing, but fetches nothing.
    host->beginAppearanceTransition(false, false);
    host->endAppearanceTransition();
    // The name is changed while the page is off screen, so the next appearance is the first thing
    // to see the demo user.
    User::getLoginUser()->setName(Settings::shared().demoAccountName());
    int posted = 0;
    // The counter's address serves as the observer's identity for removal. The observer must be
    // removed before the counter goes out of scope, because the callback writes to it.
    NotificationCenter::defaultCenter().addObserver(TransmitDevice::kTimerEvent, &posted,
                                                    [&](const Notification&) { ++posted; });
    host->beginAppearanceTransition(true, false);
    host->endAppearanceTransition();
    NotificationCenter::defaultCenter().removeObserversOf(&posted);
    EXPECT_EQ(posted, 1);
    // Waits for work still under way, so that a fetch wrongly started by the demo user would
    // already be among the requests counted next.
    backgroundWorkDone();
    EXPECT_EQ(requestsTo(cloudstandin::WeekTimingOperations::kGetPath).size(), 3u);
}

// Changes one page from the air conditioner layout to the desktop layout and back, so it also
// shows that nothing of the desktop layout remains. List heights follow the choices: 224 for four
// winds and 112 for two are both 56 a slot.
TEST_F(powerONViewControllerTest, TheDesktopLayoutHasTwoModesTwoWindsAndItsReadings)
{
    auto placed = placeUnits({kDesktopType});
    report(placed[0], [](auto& d) { running(d, 1, 0); });
    showPage();
    const QRectF panel = page->tempController()->view()->frame();
    page->reconstructViewForACType(powerONViewController::AirConditionerLayout);  // the start: nothing changes
    EXPECT_EQ(page->tempController()->view()->frame(), panel);
    EXPECT_EQ(page->modeBtnsListView()->frame().height(), 287);
    EXPECT_EQ(page->windBtnsListView()->frame().height(), 224);

    refresh(powerONViewController::DesktopLayout);
    EXPECT_EQ(page->currentACDType(), unsigned(powerONViewController::DesktopLayout));
    EXPECT_EQ(page->tempController()->view()->frame(), QRectF(0, 112, 320, 182));
    EXPECT_TRUE(page->desktopACDataView()->view()->isVisible());
    UserInput::tap(page->modeButton());
    // Opening a list tells the main screen nothing. Closing it by a tap beside it reports true
    // once, which the check after the next tap finds as the whole history.
    EXPECT_TRUE(mainScreen.enables.empty());
    EXPECT_EQ(page->modeBtnsListView()->frame().height(), 114);
    EXPECT_TRUE(page->modeListButton(powerONViewController::Cool)->isVisible());
    EXPECT_EQ(page->modeListButton(powerONViewController::AirAdaptive)->frame().y(), 58);
    EXPECT_FALSE(page->modeListButton(powerONViewController::Heat)->isVisible());
    // The list-closing button over the page takes the next tap.
    UserInput::tap(UserInput::pointIn(page->view(), {160, 400}));
    EXPECT_FALSE(page->modeBtnsListView()->isVisible());
    EXPECT_EQ(mainScreen.enables, std::vector<bool>{true});
    UserInput::tap(page->windButton());
    EXPECT_EQ(page->windBtnsListView()->frame().height(), 112);
    EXPECT_TRUE(page->windListButton(powerONViewController::WindHigh)->isVisible());
    EXPECT_FALSE(page->windListButton(powerONViewController::WindAuto)->isVisible());
    // A tap on the temperature panel closes the lists too.
    UserInput::tap(UserInput::pointIn(page->tempController()->view(), {40, 40}));
    EXPECT_FALSE(page->windBtnsListView()->isVisible());

    page->reconstructViewForACType(powerONViewController::AirConditionerLayout);
    EXPECT_EQ(page->modeBtnsListView()->frame().height(), 287);
    EXPECT_FALSE(page->desktopACDataView()->view()->isVisible());
}

// Runs the word's timer twice, once so short that it fires during the test and once so long that
// it cannot. The second run shows that leaving the page, and not the passing of time, removes the
// timer.
TEST_F(powerONViewControllerTest, TheModeWordGoesAfterItsTime)
{
    ControlTimings::setScaleForTests(0.02);
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 2, 1); });
    showPage();
    refresh();
    ASSERT_TRUE(page->modeImgView()->isVisible());
    ASSERT_TRUE(page->timerModeImageHidden());
    // The interval is compared under the same scale that was in force when the timer started, as
    // modeWord is read with the current scale.
    EXPECT_EQ(page->timerModeImageHidden()->interval(), ControlTimings::modeWord());
    ASSERT_TRUE(waitFor([&] { return !page->modeImgView()->isVisible(); }));
    EXPECT_EQ(page->timerModeImageHidden(), nullptr);

    // Leaving the page stops the timer and leaves the word.
    ControlTimings::setScaleForTests(1000);
    // The mode has to change from 2 to 1, since a refresh in an unchanged mode does not bring the
    // word back.
    report(placed[0], [](auto& d) { d[11] = 1; });
    refresh();
    ASSERT_TRUE(page->modeImgView()->isVisible());
    host->beginAppearanceTransition(false, false);
    host->endAppearanceTransition();
    EXPECT_EQ(page->timerModeImageHidden(), nullptr);
    EXPECT_TRUE(page->modeImgView()->isVisible());
}

// The mode word stands between the mode and wind buttons in every language: its drawn line
// never reaches under either button.
TEST_F(powerONViewControllerTest, TheModeWordStaysClearOfTheModeAndWindButtons)
{
    // Keeps the word on screen for as long as the measuring takes; at normal speed it could vanish
    // between the refresh and the check.
    ControlTimings::setScaleForTests(1000);
    auto placed = placeUnits({kAcType});
    for (const std::string& language : interfaceLanguages()) {
        setLanguage(language);
        for (const uint8_t mode : {1, 2, 3, 4}) {
            SCOPED_TRACE(language + " mode " + std::to_string(mode));
            report(placed[0], [mode](auto& d) { running(d, mode, 1); });
            showPage();
            refresh();
            Label* word = page->hintLabel();
            ASSERT_TRUE(word && word->isVisible());
            const QRectF frame = UserInput::frameInWindow(word);
            // The label may shrink its font to fit, so the text is measured in the size it is
            // really drawn at for this width.
            const QFontMetricsF metrics(word->fittedFont(frame.width()));
            const double width = metrics.horizontalAdvance(word->text());
            // The drawn line is taken as centred in the label's frame. In a frame 100 wide, a word
            // 60 wide covers 20 to 80, so an empty margin of the label may lie under a button
            // without counting as an overlap.
            const QRectF line(frame.center().x() - width / 2, frame.center().y() - metrics.height() / 2, width, metrics.height());
            for (Button* button : {page->modeButton(), page->windButton()})
                EXPECT_FALSE(line.intersects(UserInput::frameInWindow(button)))
                    << word->text().toStdString() << " reaches under " << button->objectName().toStdString();
            if (mode == 4)
                saveScreenshot(Window::mainWindow(), QString("powerOn_modeWord_%1").arg(QString::fromStdString(language)));
            // The page is taken off the window before its host is deleted, so the window does not
            // keep a controller that is gone. The next round then builds everything in its own
            // language and mode.
            Window::mainWindow()->setRootViewController(nullptr);
            delete host.data();
        }
    }
    setLanguage("en");
}

// The temperature panel's caption, the set temperature's while the slider is up and the room's
// once it has gone, stays clear of the mode and wind lists when they open over the page, in
// every language: its drawn line never runs under either list.
TEST_F(powerONViewControllerTest, TheTemperatureCaptionStaysClearOfTheOpenLists)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 1, 1); });
    const struct {
        // The slider goes after its time: at once, or long after the check.
        double timeScale;
        const char* captionKey;
    } captions[] = {{1000, "label.setting_temperature"}, {0.001, "label.indoor_temperature"}};
    for (const std::string& language : interfaceLanguages()) {
        setLanguage(language);
        for (const auto& caption : captions) {
            SCOPED_TRACE(language + " " + caption.captionKey);
            // Set before the page is built, so that the slider's timer already starts with this
            // scale.
            ControlTimings::setScaleForTests(caption.timeScale);
            showPage();
            refresh();
            Label* label = page->tempController()->temperatureLabel();
            ASSERT_TRUE(waitFor([&] { return label->isVisible() && label->text() == PageParts::text(caption.captionKey); }));
            const QRectF frame = UserInput::frameInWindow(label);
            const QFontMetricsF metrics(label->fittedFont(frame.width()));
            // A caption wider than its frame is cut to the frame, as the label does not draw
            // beyond it.
            const double width = std::min(frame.width(), metrics.horizontalAdvance(label->text()));
            const QRectF line(frame.center().x() - width / 2, frame.center().y() - metrics.height() / 2, width,
                              metrics.height());
            for (auto [opener, list] : {std::pair{page->modeButton(), page->modeBtnsListView()},
                                        std::pair{page->windButton(), page->windBtnsListView()}}) {
                ASSERT_TRUE(UserInput::waitUntilReachable(opener));
                UserInput::tap(opener);
                ASSERT_TRUE(list->isVisible());
                EXPECT_FALSE(line.intersects(UserInput::frameInWindow(list)))
                    << label->text().toStdString() << " runs under " << list->objectName().toStdString();
                if (caption.timeScale < 1 && list == page->modeBtnsListView())
                    saveScreenshot(Window::mainWindow(), QString("powerOn_caption_modeList_%1").arg(QString::fromStdString(language)));
                // A tap beside the list closes it.
                UserInput::tap(UserInput::pointIn(page->view(), {160, 340}));
                // The next opener can be tapped only once this list has closed, because an open
                // list puts a closing button over the page that would take the tap.
                ASSERT_TRUE(waitFor([&] { return !list->isVisible(); }));
            }
            Window::mainWindow()->setRootViewController(nullptr);
            delete host.data();
        }
    }
    setLanguage("en");
}

// The mode word keeps one size from mode to mode in every language: "Mode froid" is not drawn
// larger than "Mode chaud", nor "Охлаждение" smaller than "Осушение".
TEST_F(powerONViewControllerTest, TheModeWordKeepsOneSizeFromModeToMode)
{
    ControlTimings::setScaleForTests(1000);
    auto placed = placeUnits({kAcType});
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        showPage();
        // Maps each drawn size to the words that have it. One key means one common size, and with
        // more the failure message names the words that differ.
        std::map<int, QStringList> sizes;
        // The modes change on one and the same page, so a size carried over from the previous word
        // would show up as well.
        for (const uint8_t mode : {1, 2, 3, 4, 0}) {
            report(placed[0], [mode](auto& d) { running(d, mode, 1); });
            refresh();
            Label* word = page->hintLabel();
            ASSERT_TRUE(word && word->isVisible());
            // The size the word is drawn at, in pixels, whatever unit its font was given in.
            const int drawn = QFontInfo(word->fittedFont(word->frame().width())).pixelSize();
            sizes[drawn].append(word->text());
        }
        QStringList seen;
        for (const auto& [size, words] : sizes)
            seen.append(QString("%1 px: %2").arg(size).arg(words.join(", ")));
        EXPECT_EQ(sizes.size(), 1u) << seen.join("; ").toStdString();
        Window::mainWindow()->setRootViewController(nullptr);
        delete host.data();
    }
    setLanguage("en");
}

// The wind list as it opens: as many slots as winds to choose, none empty, also in air
// adaptive mode, which has no automatic wind.
TEST_F(powerONViewControllerTest, TheWindListHasASlotForEachChoiceAndNoEmptyOne)
{
    auto placed = placeUnits({kAcType});
    // Each pair is a mode byte and the number of winds it offers. Mode 3 stands between two modes
    // with four winds, so the list has to be right again after the shorter one.
    for (const auto& [mode, winds] : std::vector<std::pair<uint8_t, int>>{{1, 4}, {3, 3}, {2, 4}}) {
        SCOPED_TRACE(int(mode));
        // The binding is copied under its own name because a structured binding cannot be captured
        // plainly by a lambda in C++17.
        report(placed[0], [mode = mode](auto& d) { running(d, mode, 1); });
        showPage();
        refresh();
        ASSERT_TRUE(UserInput::waitUntilReachable(page->windButton()));
        UserInput::tap(page->windButton());
        View* list = page->windBtnsListView();
        ASSERT_TRUE(list->isVisible());
        const QRectF area = UserInput::frameInWindow(list);
        std::vector<QRectF> shown;
        for (int wind = 0; wind < 4; ++wind) {
            Button* choice = page->windListButton(wind);
            if (choice->isVisible()) {
                shown.push_back(UserInput::frameInWindow(choice));
                EXPECT_TRUE(UserInput::isReachable(choice)) << wind;
            }
        }
        ASSERT_EQ(int(shown.size()), winds);
        double lowest = 0;
        for (const QRectF& choice : shown)
            lowest = std::max(lowest, choice.bottom());
        // Room for a frame or a small margin is allowed, but not for a slot. With 56 a slot, as in
        // the four-wind list of 224, one left empty would exceed the limit of 8 by far.
        EXPECT_LE(area.bottom() - lowest, 8) << "an empty slot below the last choice";
        if (mode == 3)
            saveScreenshot(Window::mainWindow(), "powerOn_windList_airAdaptive");
        Window::mainWindow()->setRootViewController(nullptr);
        delete host.data();
    }
}

// Checks both layouts in every language with much on the page at once, then the open mode list in
// the language left in force.
TEST_F(powerONViewControllerTest, ItsTextsFitInEveryLanguage)
{
    // Intervals far longer than the check, so that what it measures does not hang on speed.
    ControlTimings::setScaleForTests(1000);
    auto placed = placeUnits({kAcType, kDesktopType});
    report(placed[0], [](auto& d) {
        running(d, 4, 1);
        // Health is switched on so that the function strip has an icon and takes up its space
        // during the check.
        d[17] = uint8_t(d[17] | 0x08);
    });
    report(placed[1], [](auto& d) { running(d, 3, 0); });
    aroundTemps.setTemperature(placed[0].unit->WiFiMac(), "30");
    const struct {
        int focus;
        unsigned layout;
        const char* name;
    } kinds[] = {{0, powerONViewController::AirConditionerLayout, "powerOn_aircon"},
                 {1, powerONViewController::DesktopLayout, "powerOn_desktop"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        manager->setFocusedItemWith(kind.focus, false);
        // The first callback builds the page for one language and returns the widget to measure;
        // the second takes it down, so that no text of the previous language is left on screen.
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                showPage();
                refresh(kind.layout);
                // This view is awaited only in a Chinese interface with the air conditioner
                // layout. The result of the wait is not checked: it gives the view time to appear
                // so that its text is measured too.
                if (PageParts::isChineseInterface() && kind.layout == 0)
                    waitFor([&] { return page->tempController()->aroundTempView()->isVisible(); });
                return Window::mainWindow();
            },
            [&] {
                Window::mainWindow()->setRootViewController(nullptr);
                delete host.data();
            },
            kind.name));
    }
    manager->setFocusedItemWith(0, false);
    showPage();
    refresh();
    UserInput::tap(page->modeButton());
    EXPECT_TRUE(textFits(Window::mainWindow()));
    saveScreenshot(Window::mainWindow(), "powerOn_modeList");
}

// Leaves out the recording player to see the real one at work. Controls lie above the picture, so
// the picture must neither take clicks nor own a native window, which could cover them or swallow
// their input.
TEST_F(powerONViewControllerTest, TheRealPlayerPaintsTheClipIntoAPlainWidgetUnderTheButtons)
{
    auto placed = placeUnits({kAcType});
    report(placed[0], [](auto& d) { running(d, 1, 1); });
    // Built by hand instead of through showPage, because that would install the recording player.
    page = new powerONViewController();
    page->setIndicatorDelegate(&indicator);
    show(page);
    refresh();
    QWidget* layer = page->bgMovieCtrl()->layer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(page->bgMovieCtrl()->player()->queuedPaths().size(), 3u);
    EXPECT_TRUE(page->bgMovieCtrl()->player()->isPlaying());
    // A queued and playing clip does not yet prove a picture, so the test waits until the layer
    // has counted at least one painted frame.
    ASSERT_TRUE(waitFor([&] { return layer->property("framesShown").toLongLong() > 0; }));
    // No native surface of its own: the window system's clicks still reach the controls above.
    EXPECT_FALSE(layer->testAttribute(Qt::WA_NativeWindow));
    // internalWinId only looks up an existing handle. Asking with winId would create a native
    // window and so cause the very thing being ruled out.
    EXPECT_FALSE(layer->internalWinId());
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (QWidget* widget : QApplication::allWidgets())
        if (widget != Window::mainWindow() && widget->internalWinId())
            ADD_FAILURE() << "a window of its own: " << widget->metaObject()->className() << " "
                          << widget->objectName().toStdString();
    for (QWindow* window : QGuiApplication::allWindows())
        if (window != Window::mainWindow()->windowHandle() && window->isVisible())
            ADD_FAILURE() << "another window on screen: " << window->metaObject()->className() << " "
                          << window->objectName().toStdString() << " " << window->geometry().width() << "x"
                          << window->geometry().height();
    EXPECT_TRUE(UserInput::isReachable(page->modeButton()));
    page->setVideoPause(true);
    EXPECT_FALSE(page->bgMovieCtrl()->player()->isPlaying());
}
