// The powered-off page and the desktop unit's readings, driven as the main control screen
// drives them, against the cloud stand-in's community temperature and the unit stand-ins.
#include "ControlPageFixture.h"

#include "DesktopAcDataView.h"
#include "PageParts.h"
#include "powerOFFViewController.h"

#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

#include "util/NotificationCenter.h"
#include "network/Message.h"

using namespace controlpage;

class powerOFFViewControllerTest : public ControlPageTest {
protected:
    // Points page at the new instance, so a test that shows several pages must first take down the
    // previous one, as the loops below do by deleting the host. The language has to be set before
    // this call wherever a test depends on it.
    powerOFFViewController* showPage()
    {
        page = new powerOFFViewController();
        show(page);
        return page;
    }
    // Needs a page from showPage. Visibility counts as well as the text, so a closed box that
    // still holds the right number gives false.
    bool boxShows(const QString& value) const
    {
        return page->aroundTempView()->isVisible() && page->aroundTempLabel()->text() == value;
    }
    std::vector<cloudstandin::RecordedRequest> aroundTempRequests() const
    {
        return requestsTo(cloudstandin::AroundTempOperation::kPath);
    }
    // Writes the value high byte first into the first two status bytes: 27 becomes 0 and 27, and
    // -5 would become 0xFF and 0xFB.
    static void roomTemperature(UnitStandIn::StatusData& d, int value)
    {
        d[0] = uint8_t(value >> 8);
        d[1] = uint8_t(value);
    }

    // A guarded pointer that owns nothing: it turns null when the page is destroyed, so it can't
    // dangle after a host is deleted.
    QPointer<powerOFFViewController> page;
};

// The unit's own room temperature comes from its status report and is there at once, while the
// community temperature needs a request and is cached per MAC. The test walks one unit through
// fetch and cache, then moves the focus to see a second fetch.
TEST_F(powerOFFViewControllerTest, InChineseTheRoomAndCommunityTemperatureOfEachNewlyFocusedUnitIsFetchedOnce)
{
    setLanguage("zh-Hans");
    auto placed = placeUnits({kAcType, kAcType});
    report(placed[0], [](auto& d) { roomTemperature(d, 27); });
    report(placed[1], [](auto& d) { roomTemperature(d, 8); });
    const std::string first = placed[0].unit->WiFiMac();
    const std::string second = placed[1].unit->WiFiMac();
    aroundTemps.setTemperature(first, "31");
    aroundTemps.setTemperature(second, "-100");
    showPage();

    page->updatePowerOffView(powerOFFViewController::AirConditioner);
    EXPECT_TRUE(page->airconView()->isVisible());
    // The room temperature is drawn as two digit images, so the reported 27 gives a 2 on the left
    // and a 7 on the right.
    EXPECT_EQ(page->leftTempImage()->image().name(), "air_Nornum_2.png");
    EXPECT_EQ(page->rightTempImage()->image().name(), "air_Nornum_7.png");
    EXPECT_EQ(page->temperatureLabel()->text(), text("label.indoor_temperature"));
    // Here the view stands at y = 92, 20 higher than the 112 expected where the community box
    // doesn't show.
    EXPECT_EQ(page->airconView()->frame(), QRectF(0, 92, 320, 182));
    EXPECT_TRUE(page->pMButton()->isVisible());
    // The answer arrives asynchronously. Once the box shows it, the request must already be on
    // record, so the count below can be exact.
    ASSERT_TRUE(waitFor([&] { return boxShows("31"); }));
    EXPECT_EQ(page->communityTemperatureLabel()->text(), text("label.community_temperature"));
    ASSERT_EQ(aroundTempRequests().size(), 1u);
    EXPECT_EQ(aroundTempRequests()[0].element, "aroundTempInfo");
    EXPECT_EQ(aroundTempRequests()[0].field("session"), User::getLoginUser()->session());
    EXPECT_EQ(aroundTempRequests()[0].field("mac"), first);
    EXPECT_EQ(manager->aroundTempDict().at(first), "31");

    // Later refreshes of the same unit show the cached value and ask nothing.
    aroundTemps.setTemperature(first, "12");
    page->updatePowerOffView(powerOFFViewController::AirConditioner);
    // Without letting background work finish, a second request still on its way would be missed
    // and the count of one would prove nothing.
    backgroundWorkDone();
    EXPECT_TRUE(boxShows("31"));
    EXPECT_EQ(aroundTempRequests().size(), 1u);

    // Another unit focused: its own fetch; -100 means none and closes the box.
    manager->setFocusedItemWith(1, false);
    page->updatePowerOffView(powerOFFViewController::AirConditioner);
    // A one-digit temperature keeps a leading zero: 8 is drawn as 0 and 8.
    EXPECT_EQ(page->leftTempImage()->image().name(), "air_Nornum_0.png");
    EXPECT_EQ(page->rightTempImage()->image().name(), "air_Nornum_8.png");
    // Waits for the cache entry and not just the request, since the box may be hidden for lack of
    // an answer. The entry also has to exist before at(second) is called below.
    ASSERT_TRUE(waitFor([&] { return aroundTempRequests().size() == 2u && manager->aroundTempDict().count(second); }));
    EXPECT_EQ(aroundTempRequests()[1].field("mac"), second);
    EXPECT_FALSE(page->aroundTempView()->isVisible());
    EXPECT_EQ(manager->aroundTempDict().at(second), "-100");
}

TEST_F(powerOFFViewControllerTest, OutsideChineseAndForADesktopUnitNeitherBoxNorButtonShowsAndNothingIsAsked)
{
    struct Case {
        const char* language;
        const char* type;
        int deviceType;
        bool dataView;
    };
    const Case cases[] = {
        {"en", kAcType, powerOFFViewController::AirConditioner, false},
        {"fr", kAcType, powerOFFViewController::AirConditioner, false},
        {"zh-Hans", kDesktopType, powerOFFViewController::Desktop, true},
    };
    auto placed = placeUnits({kAcType, kDesktopType});
    for (const auto& unit : placed)
        aroundTemps.setTemperature(unit.unit->WiFiMac(), "22");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.type);
        setLanguage(c.language);
        // The indexes follow the order given to placeUnits. Wrapping one side in std::string
        // compares the characters; two plain const char pointers would compare addresses.
        manager->setFocusedItemWith(c.type == std::string(kAcType) ? 0 : 1, false);
        showPage();
        page->updatePowerOffView(c.deviceType);
        backgroundWorkDone();
        EXPECT_TRUE(page->airconView()->isVisible());
        EXPECT_EQ(page->airconView()->frame(), QRectF(0, 112, 320, 182));
        EXPECT_FALSE(page->aroundTempView()->isVisible());
        EXPECT_FALSE(page->pMButton()->isVisible());
        EXPECT_EQ(page->desktopACDataView()->view()->isVisible(), c.dataView);
        // A pushed temperature for the focused unit is kept, but opens no box here.
        const std::string mac = manager->getSelectedDevice()->WiFiMac();
        // The cache is read right after the post with no wait, so the notification has to be
        // handled before post returns.
        NotificationCenter::defaultCenter().post(Message::kAroundTempNotification, nullptr, {{Message::kMacKey, mac}, {Message::kTempKey, std::string("17")}});
        EXPECT_EQ(manager->aroundTempDict().at(mac), "17");
        EXPECT_FALSE(page->aroundTempView()->isVisible());
        // The window lets go of the host before it is deleted, and the next case builds a fresh
        // page in its own language.
        Window::mainWindow()->setRootViewController(nullptr);
        delete host.data();
    }
    EXPECT_TRUE(aroundTempRequests().empty());
}

// A pushed temperature is cached under its MAC whichever unit it belongs to, but changes the box
// only when that unit is focused. The demo user's fixed value then has to win over what is cached.
TEST_F(powerOFFViewControllerTest, APushedTemperatureShowsForTheFocusedUnitOnlyAndTheDemoUserSeesTwenty)
{
    setLanguage("zh-Hans");
    auto placed = placeUnits({kAcType, kAcType});
    aroundTemps.setTemperature(placed[0].unit->WiFiMac(), "25");
    showPage();
    page->updatePowerOffView(powerOFFViewController::AirConditioner);
    ASSERT_TRUE(waitFor([&] { return boxShows("25"); }));

    auto push = [](const std::string& mac, const NotificationValue& temp) {
        NotificationCenter::defaultCenter().post(Message::kAroundTempNotification, nullptr, {{Message::kMacKey, mac}, {Message::kTempKey, temp}});
    };
    push(placed[1].unit->WiFiMac(), std::string("9"));
    EXPECT_TRUE(boxShows("25"));
    EXPECT_EQ(manager->aroundTempDict().at(placed[1].unit->WiFiMac()), "9");
    // The temperature may come as an integer as well as a string; both end up as text in the box.
    push(placed[0].unit->WiFiMac(), 18LL);
    EXPECT_TRUE(boxShows("18"));
    // The lower limit lies just below this value: -99 is still shown, while -100 in the first test
    // and -120 below close the box. The cache keeps the rejected value as it came.
    push(placed[0].unit->WiFiMac(), std::string("-99"));
    EXPECT_TRUE(boxShows("-99"));
    push(placed[0].unit->WiFiMac(), std::string("-120"));
    EXPECT_FALSE(page->aroundTempView()->isVisible());
    // A push without its temperature changes nothing.
    NotificationCenter::defaultCenter().post(Message::kAroundTempNotification, nullptr, {{Message::kMacKey, placed[0].unit->WiFiMac()}});
    EXPECT_EQ(manager->aroundTempDict().at(placed[0].unit->WiFiMac()), "-120");

    // The demo user: always 20, never a request.
    standin.clearRequests();
    // The demo user is recognised by the account name, so renaming the logged-in user is enough to
    // switch over.
    User::getLoginUser()->setName(Settings::shared().demoAccountName());
    // The second unit holds the pushed 9 in the cache, so a 20 in the box can't have come from
    // there.
    manager->setFocusedItemWith(1, false);
    page->updatePowerOffView(powerOFFViewController::AirConditioner);
    backgroundWorkDone();
    EXPECT_TRUE(boxShows("20"));
    EXPECT_TRUE(aroundTempRequests().empty());
}

// The level is a single status byte from 0 to 4, and the icon number is one higher: level 2 gives
// purifier_jinghua_3. Even in Chinese, a purifier leads to no community temperature request.
TEST_F(powerOFFViewControllerTest, APurifierShowsItsAirQualityOnly)
{
    setLanguage("zh-Hans");
    auto placed = placeUnits({kPurifierType});
    showPage();
    struct Case {
        int byte;  // the report's step byte of the level
        const char* icon;
        const char* label;
    };
    const Case cases[] = {
        {0, "purifier_jinghua_1", "空气质量优"},
        {1, "purifier_jinghua_2", "空气质量良"},
        {2, "purifier_jinghua_3", "空气质量一般"},
        {3, "purifier_jinghua_4", "空气质量差"},
        {4, "purifier_jinghua_5", "空气质量很差"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        report(placed[0], [&](auto& d) { d[2] = uint8_t(c.byte); });
        page->updatePowerOffView(powerOFFViewController::Purifier);
        EXPECT_TRUE(page->airPurifierView()->isVisible());
        EXPECT_FALSE(page->airconView()->isVisible());
        EXPECT_EQ(page->qualityIcon()->image().name(), c.icon);
        EXPECT_EQ(page->qualityLabel()->text(), QString::fromUtf8(c.label));
    }
    EXPECT_TRUE(requestsTo(cloudstandin::AroundTempOperation::kPath).empty());
}

// The readings come from the status report through the page; the hiding and colouring rules are
// then tried directly on the data view.
TEST_F(powerOFFViewControllerTest, ADesktopUnitShowsItsReadingsAndTheirColoursFollowTheMode)
{
    setLanguage("zh-Hans");
    auto placed = placeUnits({kDesktopType});
    showPage();
    struct Case {
        int quality;
        const char* word;
    };
    const Case cases[] = {{0, "优"}, {1, "优"}, {2, "中"}, {3, "差"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        // Byte 2 is the quality class, byte 21 the humidity, and bytes 6 and 7 the fine dust with
        // the high byte first: 1 * 256 + 44 = 300. A value above 255 shows that both bytes are
        // used.
        report(placed[0], [&](auto& d) {
            d[2] = uint8_t(c.quality);
            d[21] = 46;
            d[6] = 0x01;
            d[7] = 0x2C;  // fine dust 300
        });
        page->updatePowerOffView(powerOFFViewController::Desktop);
        DesktopAcDataView* data = page->desktopACDataView();
        ASSERT_TRUE(data->view()->isVisible());
        EXPECT_EQ(data->airQualityClassLabel()->text(), QString::fromUtf8(c.word));
        EXPECT_EQ(data->humidityLabel()->text(), "46");
        EXPECT_EQ(data->pmIndexLabel()->text(), "300");
        EXPECT_TRUE(data->humidityUnitLabel()->isVisible());
        EXPECT_TRUE(data->pmIndexDescription()->isVisible());
    }

    // Quality class 4 or more has no word.
    EXPECT_TRUE(DesktopAcDataView::qualityClassText(4).isEmpty());
    DesktopAcDataView* data = page->desktopACDataView();
    // A null string means no reading: the number is hidden together with its caption, so no
    // caption is left standing alone.
    data->updateAirHumidity(QString());
    EXPECT_FALSE(data->humidityLabel()->isVisible());
    EXPECT_FALSE(data->humidityDescription()->isVisible());
    // The quality word goes away with the fine dust number, although it was set from a byte of its
    // own.
    data->updatePMIndex(QString());
    EXPECT_FALSE(data->pmIndexLabel()->isVisible());
    EXPECT_FALSE(data->airQualityClassLabel()->isVisible());
    // Modes 0 and 2 share one colour and mode 4 turns to white. Each call is checked on a
    // different label, so the three checks together cover more than one reading.
    data->resetLabelsColorByModeInView(0);
    EXPECT_EQ(data->pmIndexUnitLabel()->textColor(), QColor(39, 95, 130));
    data->resetLabelsColorByModeInView(2);
    EXPECT_EQ(data->humidityDescription()->textColor(), QColor(39, 95, 130));
    data->resetLabelsColorByModeInView(4);
    EXPECT_EQ(data->airQualityDescription()->textColor(), QColor(Qt::white));
}

TEST_F(powerOFFViewControllerTest, TheCleanAirButtonAsksTheMainScreen)
{
    setLanguage("zh-Hans");
    placeUnits({kAcType});
    int asked = 0;
    // Built here and not by showPage, so that the main screen and its callback are in place before
    // the page is shown.
    page = new powerOFFViewController();
    auto* mainScreen = new ViewController(page);
    page->setMainControlVC(mainScreen, [&] { ++asked; });
    show(page);
    page->updatePowerOffView(powerOFFViewController::AirConditioner);
    // Checked before the tap, so that a hidden or covered button is reported as such and not as a
    // callback that failed to run.
    ASSERT_TRUE(UserInput::isReachable(page->pMButton()));
    UserInput::tap(page->pMButton());
    EXPECT_EQ(asked, 1);
}

TEST_F(powerOFFViewControllerTest, EveryKindOfUnitFitsItsTextsInEveryLanguage)
{
    auto placed = placeUnits({kAcType, kPurifierType, kDesktopType});
    aroundTemps.setTemperature(placed[0].unit->WiFiMac(), "-5");
    report(placed[2], [](auto& d) {
        d[21] = 55;
        d[7] = 88;
    });
    const struct {
        int focus;
        int deviceType;
        const char* name;
    } kinds[] = {{0, powerOFFViewController::AirConditioner, "powerOff_aircon"},
                 {1, powerOFFViewController::Purifier, "powerOff_purifier"},
                 {2, powerOFFViewController::Desktop, "powerOff_desktop"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        manager->setFocusedItemWith(kind.focus, false);
        // The first callback builds the page for the language in force and the second removes it,
        // so no page is carried over from one language to the next.
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                showPage();
                page->updatePowerOffView(kind.deviceType);
                // The community temperature arrives late, so for device type 0 in Chinese the box
                // must open before its text can be measured. In the other cases the condition
                // holds at once.
                waitFor([&] {
                    return kind.deviceType != 0 || !PageParts::isChineseInterface() || page->aroundTempView()->isVisible();
                });
                return Window::mainWindow();
            },
            [&] {
                Window::mainWindow()->setRootViewController(nullptr);
                delete host.data();
            },
            kind.name));
    }
}
