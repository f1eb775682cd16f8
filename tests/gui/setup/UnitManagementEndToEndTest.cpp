// The settings tab's unit management, driven as a user drives it in the whole app after a
// server login: the unit list and its Add road, the unit's settings page with rename, group
// choice, place and delete, checked on the screens, in the unit manager, in the device table
// and in what reaches the cloud stand-in.
#include "ProvisioningRoadFixture.h"

#include <QTextLayout>

#include "AirAddGroupViewController.h"
#include "AirConditionerEditorViewController.h"
#include "AirConditionerManageViewController.h"
#include "AirConditionerRenameViewController.h"
#include "AirCityViewController.h"

#include "attemperation/airGrayViewController.h"
#include "attemperation/groupMng/attemperationMainViewController.h"

#include "kit/AlertView.h"
#include "kit/BlockAlertView.h"
#include "kit/NavigationItem.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "shell/mainMenuViewController.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"
#include "storage/CityTable.h"

using homeroad::text;

namespace {

// Given to the "Kitchen" unit in home(). The list test expects a unit with this type id to carry
// the cassette picture and to have the tick on type row 2 of its settings page, so the string and
// those expectations must change together.
constexpr const char* kCassetteType = "01c12002400081034090000000100000";
// Given to the "Desk" unit in home(), for which the list test expects the console picture and the
// tick on type row 5.
constexpr const char* kConsoleType = "01c120024000810340C0000000100000";

}  // namespace

// Tests reach a screen through openUnitList() and then openPage(). These helpers answer with null
// when the screen did not come up in time, so each test asserts the pointer before using it.
// Afterwards the same change is looked up in several places: managerUnit() for the manager,
// tableRow() for the device table, devices.unitsOf() for the cloud side and requestsTo() for what
// was sent.
class UnitManagementTest : public ProvisioningRoadTest {
protected:
    // Two units in "Living" (the second a cassette unit) and a console unit in no group.
    std::vector<BoundUnit> home() const override
    {
        // Tests depend on these rows and their order. The unit ending in 401 must stay first,
        // because the rename and group tests read it back as devices.unitsOf(kAccount).front().
        // The unit ending in 403 has neither group id nor group name, which is how the list test
        // gets a page that shows "My Home" as the group.
        return {
            {"A0B1C2D3E401", "127.0.0.2", "G1", "Living", "Living room"},
            {"A0B1C2D3E402", "127.0.0.3", "G1", "Living", "Kitchen", kCassetteType},
            {"A0B1C2D3E403", "127.0.0.4", "", "", "Desk", kConsoleType},
        };
    }

    // Logged in as the master, the unit list opened from the settings tab's row.
    // beforeList runs once logged in, before the list is made.
    AirConditionerManageViewController* openUnitList(const std::function<void()>& beforeList = {})
    {
        startModule();
        launchApp(true);
        mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
        if (!menu)
            return nullptr;
        // The hook sits between login and the tap on the tab: the manager already holds the units,
        // so a test can alter one through managerUnit(), and the list is then built from the
        // altered unit. It is also the last chance to copy requests made during login, because
        // they are cleared before this method returns.
        if (beforeList)
            beforeList();
        // The settings tab is the last of the menu's buttons. Its row is searched for again on
        // each poll, since it may not exist yet when the tab has just been tapped.
        tap(menu->tabButtons().back());
        QWidget* row = nullptr;
        waitFor([&] {
            row = app->window()->findChild<QWidget*>("settingsCell_1_0");
            return row && UserInput::isReachable(row);
        }, kWaitMs);
        // The wait's own result is not used, so the condition is tested again here. The screenshot
        // keeps what the window showed when the row never became reachable.
        if (!row || !UserInput::isReachable(row)) {
            saveScreenshot(app->window(), "unit_management_settings_tab");
            return nullptr;
        }
        UserInput::tap(row);
        waitFor([&] { return top<AirConditionerManageViewController>() != nullptr; }, kWaitMs);
        // Requests made by login and by opening the list are dropped, so a later check such as
        // size() == 1 counts only what the test itself caused.
        standin.clearRequests();
        return top<AirConditionerManageViewController>();
    }
    // The list has one section for each unit, with the name in row 0. A section that yields no
    // cell is skipped, so a missing cell shows up as a shorter list and not as an empty name.
    static QStringList shownNames(AirConditionerManageViewController* list)
    {
        QStringList names;
        TableView* table = list->tableView();
        for (int section = 0; section < table->numberOfSections(); ++section)
            if (TableViewCell* cell = table->cellForRowAtIndexPath({section, 0}))
                names.push_back(cell->textLabel()->text());
        return names;
    }
    // The names of the manager's units, group after group.
    QStringList managerNames() const
    {
        // Units without a name are kept as empty strings, so the result has one entry for each
        // unit and can be compared position by position with shownNames().
        QStringList names;
        for (const auto& group : manager()->airconArr())
            for (const auto& unit : group)
                names.push_back(QString::fromStdString(unit->nickname()));
        return names;
    }
    // A unit's index in units() serves as its table section, which holds as long as the list keeps
    // one section for each unit in that order. The answer is -1 when the MAC is not listed. The
    // comparison is exact, so the MAC must be written in the same letter case as in home().
    int sectionOf(AirConditionerManageViewController* list, const char* mac) const
    {
        for (size_t i = 0; i < list->units().size(); ++i)
            if (list->units()[i]->WiFiMac() == mac)
                return int(i);
        return -1;
    }
    // A failed ASSERT inside tapCell() leaves only tapCell(). This method then still waits for the
    // page, finds none and returns null, so the caller's own ASSERT on the page is what ends the
    // test.
    AirConditionerEditorViewController* openPage(AirConditionerManageViewController* list, const char* mac)
    {
        const int section = sectionOf(list, mac);
        if (section < 0)
            return nullptr;
        tapCell(list->tableView()->cellForRowAtIndexPath({section, 0}));
        waitFor([&] { return top<AirConditionerEditorViewController>() != nullptr; }, kWaitMs);
        return top<AirConditionerEditorViewController>();
    }
    // The Delete button at the page's end, tapped once the page is swiped up to it.
    void pressDelete(AirConditionerEditorViewController* page)
    {
        swipeUntilReachable(page->tableView(), page->deleteButton());
        // A failure here returns from this helper only. The caller notices it when the alert it
        // expects next does not appear.
        ASSERT_TRUE(UserInput::waitUntilReachable(page->deleteButton()));
        tap(page->deleteButton());
    }
    void tapCell(TableViewCell* cell)
    {
        // The order matters: the cell must exist, the wait overlay must be gone and the cell must
        // be reachable before the tap is sent, as the tap goes to the screen the way a user's
        // would. The ASSERT macros need a function returning void, which is why no result is
        // handed back.
        ASSERT_TRUE(cell);
        ASSERT_TRUE(overlayGone());
        ASSERT_TRUE(UserInput::waitUntilReachable(cell));
        UserInput::tap(cell);
    }
    // Finds the value label by its object name, for example "groupValue", in row 0 of the section.
    // The result is null when the cell or the label is missing.
    static Label* valueOf(TableView* table, int section, const char* name)
    {
        TableViewCell* cell = table->cellForRowAtIndexPath({section, 0});
        return cell ? cell->contentView()->findChild<Label*>(name) : nullptr;
    }
    // Opens the unit list and taps Add; in the Chinese interface also the kind chooser's button
    // (none elsewhere). The list, or null when it did not open.
    AirConditionerManageViewController* startAdding(int chooserButton)
    {
        // A chooserButton of 0 means that no kind chooser is expected. Any other value is the
        // index of the button to press there: 1 for an air conditioner, 2 for a purifier, 3 for a
        // desktop unit. Since index 0 is the chooser's cancel button, cancelling it cannot be
        // tested through this helper.
        AirConditionerManageViewController* list = openUnitList();
        if (!list)
            return nullptr;
        tap(rightButton(list));
        if (chooserButton) {
            AlertView* chooser = nullptr;
            const bool shown = waitFor([&] {
                chooser = onlyAlert();
                return chooser && chooser->tag() == AirConditionerManageViewController::kKindChooserTag;
            }, kWaitMs);
            // This method returns a pointer, so ASSERT cannot be used in it. The failure is
            // recorded with EXPECT and the null return lets the caller stop.
            EXPECT_TRUE(shown);
            if (!shown)
                return nullptr;
            EXPECT_EQ(chooser->message(), QString::fromUtf8("请选择您要绑定的设备"));
            press(chooser, chooserButton);
        }
        return list;
    }
    void answerAlert(int index = 0)
    {
        // Works on the alert that XUIAlertView reports as showing. It waits until none is showing
        // after the press, so that the alert cannot cover the step that follows.
        XUIAlertView* shown = XUIAlertView::getAlertOnshow();
        ASSERT_TRUE(shown);
        press(shown, index);
        ASSERT_TRUE(waitFor([&] { return XUIAlertView::getAlertOnshow() == nullptr; }, kWaitMs));
    }
    // The pointer leads to the manager's own unit object, so setNickname() or setGroupID() on it
    // changes what the app sees. Tests call this again after each action instead of keeping an old
    // pointer, and a null result is their proof that the manager has let the unit go.
    std::shared_ptr<Aircon> managerUnit(const char* mac) const
    {
        for (const auto& group : manager()->airconArr())
            for (const auto& unit : group)
                if (unit->WiFiMac() == mac)
                    return unit;
        return nullptr;
    }
    // Reads the table afresh on each call. A query that gives no value is treated as an empty
    // table and ends in nullopt. Unlike sectionOf(), this compares MACs without regard to letter
    // case, so a row stored in lower case is found as well.
    std::optional<Device> tableRow(const char* mac) const
    {
        for (const Device& device : DeviceTable::getAllBindDeviceOfUser(kAccount).value_or(std::vector<Device>{}))
            if (QString::fromStdString(device.mac()).compare(mac, Qt::CaseInsensitive) == 0)
                return device;
        return std::nullopt;
    }
};

TEST_F(UnitManagementTest, TheListShowsEveryUnitGroupAfterGroupWithItsPictureAndTheSettingsPageItsKind)
{
    // A unit whose name the cloud has lost is listed by the fallback name.
    AirConditionerManageViewController* list = openUnitList([&] { managerUnit("A0B1C2D3E403")->setNickname(""); });
    ASSERT_TRUE(list);
    QStringList expected = managerNames();
    ASSERT_EQ(expected.size(), 3);
    // The pattern matches only a string that is empty from start to end, so "Kitchen" stays as it
    // is while the blanked name becomes the fallback text. The comparison that follows covers
    // order as well as content.
    expected.replaceInStrings(QRegularExpression("^$"), text("norvoInternetAircon"));
    EXPECT_EQ(shownNames(list), expected);
    // tickedType is a row index within the page's type section, which is section 1.
    const struct {
        const char* mac;
        const char* picture;
        int tickedType;
    } kUnits[] = {
        {"A0B1C2D3E402", "icon_aircon_cassette", 2},
        {"A0B1C2D3E403", "icon_aircon_console", 5},
    };
    for (const auto& unit : kUnits) {
        SCOPED_TRACE(unit.mac);
        const int section = sectionOf(list, unit.mac);
        ASSERT_GE(section, 0);
        EXPECT_EQ(list->tableView()->cellForRowAtIndexPath({section, 0})->imageView()->image().name(), unit.picture);
        AirConditionerEditorViewController* page = openPage(list, unit.mac);
        ASSERT_TRUE(page);
        TableView* table = page->tableView();
        // An air conditioner's page has the type section between name and group, which makes six
        // sections and puts the city at index 4. The pages of purifiers and desktop units have no
        // type rows, so section numbers are taken from macSection(), groupSection() and
        // citySection() where they can differ.
        EXPECT_EQ(table->numberOfSections(), 6);
        EXPECT_EQ(page->titles().at(4), text("airconCity"));
        EXPECT_EQ(valueOf(table, page->macSection(), "macValue")->text(), unit.mac);
        // The tick stands on the unit's type row only.
        for (int row = 0; row < AirConditionerEditorViewController::kTypeRows; ++row) {
            QWidget* tick = table->cellForRowAtIndexPath({1, row})->accessoryView();
            // Every type row is checked, not just the expected one, so a second tick left on
            // another row fails the test as well.
            EXPECT_EQ(tick != nullptr, row == unit.tickedType) << row;
        }
        // Row 2 identifies the "Kitchen" unit, which belongs to "Living". The other case is the
        // "Desk" unit, whose name was blanked before the list was made and which has no group, so
        // both fallbacks are read from its page.
        if (unit.tickedType == 2) {
            EXPECT_EQ(valueOf(table, page->groupSection(), "groupValue")->text(), "Living");
        } else {
            // The page's fallback name is compared with a fixed Chinese literal, whereas the
            // list's fallback above comes from the translated text.
            EXPECT_EQ(valueOf(table, 0, "nameValue")->text(), QString::fromUtf8("诺沃物联网空调"));
            EXPECT_EQ(valueOf(table, page->groupSection(), "groupValue")->text(), text("My Home"));
        }
        tap(page->navigationItem()->leftBarButtonItems().back().customView);
        // The next round taps a cell of the list, so the list has to be on top again before the
        // loop goes on.
        ASSERT_TRUE(waitFor([&] { return top<AirConditionerManageViewController>() == list; }, kWaitMs));
    }
    EXPECT_TRUE(requestsTo("device/dev_unbind").empty());
}

TEST_F(UnitManagementTest, AddLeadsThroughTheTipsToTheNetworkListOfTheChosenKind)
{
    // One row is one complete run of the app. For example {"zh-Hans", 2, kPurifierStep1Tag, false,
    // 1} presses button 2 of the chooser, expects the tip with the purifier tag, accepts both tips
    // and ends on the network list with kind 1. The rows with -1 press cancel on the first tip and
    // must end on the unit list.
    const struct {
        const char* language;
        int chooserButton;  // none outside Chinese
        int firstTipTag;
        bool cancelFirstTip;
        int expectedKind;  // -1: nothing opened
    } kCases[] = {
        {"en", 0, 0, false, 0},
        {"en", 0, 0, true, -1},
        {"zh-Hans", 2, AirConditionerManageViewController::kPurifierStep1Tag, false, 1},
        {"zh-Hans", 3, AirConditionerManageViewController::kDesktopStep1Tag, true, -1},
        {"zh-Hans", 1, AirConditionerManageViewController::kAirConditionerStep1Tag, false, 0},
    };
    for (const auto& road : kCases) {
        SCOPED_TRACE(std::string(road.language) + " " + std::to_string(road.chooserButton) +
                     (road.cancelFirstTip ? " cancelled" : ""));
        // The language is set before startAdding(), because that is where the app is launched and
        // the user logged in. Each round closes the app at its end so that the next one starts
        // from a fresh login.
        setInterfaceLanguage(road.language);
        AirConditionerManageViewController* list = startAdding(road.chooserButton);
        ASSERT_TRUE(list);
        // The tag is checked only where a chooser was shown. The English rows carry 0 in that
        // column, and it is not looked at.
        if (road.chooserButton) {
            ASSERT_TRUE(alertWithTag(road.firstTipTag));
        }
        AlertView* first = nullptr;
        ASSERT_TRUE(waitFor([&] {
            // Right after the chooser's button is pressed, the alert found may still be the
            // chooser itself. Comparing the message keeps the test from pressing a button on it a
            // second time.
            first = onlyAlert();
            return first && first->message() != QString::fromUtf8("请选择您要绑定的设备");
        }, kWaitMs));
        press(first, road.cancelFirstTip ? 0 : 1);
        if (road.expectedKind < 0) {
            ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().empty(); }, kWaitMs));
            // Work still queued could open a screen after the alert has closed. The queue is
            // drained first, so that finding the list on top really means that nothing was opened.
            drainMainQueue();
            EXPECT_EQ(top<AirConditionerManageViewController>(), list);
        } else {
            AlertView* second = nullptr;
            ASSERT_TRUE(waitFor([&] {
                second = onlyAlert();
                // The first tip may still be the one showing when the poll begins, so the second
                // has to be a different alert that offers cancel as button 0. Button 1 then leads
                // on to the network list.
                return second && second != first && second->buttonTitleAtIndex(0) == text("cancel");
            }, kWaitMs));
            press(second, 1);
            ASSERT_TRUE(waitFor([&] { return top<findWifiViewController>() != nullptr; }, kWaitMs));
            EXPECT_EQ(top<findWifiViewController>()->chooseForZacOrPur(), road.expectedKind);
        }
        closeApp();
        setInterfaceLanguage("en");
    }
}

// The tips of the add road speak of the machine the app runs on, not of a phone; "Wi-Fi" never
// breaks at its hyphen; the Spanish form names a new air conditioner in full; and the Russian
// add-group page's title has its noun.
TEST_F(UnitManagementTest, TheAddRoadsTextsFitTheDesktopAndReadWhole)
{
    // The words are matched as substrings and without regard to case, so "phone" also catches
    // "Phones" or "smartphone".
    const struct {
        const char* language;
        const char* phone;
    } kPhoneWords[] = {{"en", "phone"},   {"fr", "téléphone"}, {"it", "telefono"},
                       {"es", "teléfono"}, {"ru", "Телефон"},   {"zh-Hans", "手机"}};
    const char* const kTips[] = {"TipsForBindZacMessage",          "TipsForBindZacMessageFor2",
                                 "TipsForBindPurMessageStep1",     "TipsForBindPurMessageStep2",
                                 "TipsForBindDeskTopACMessageStep1", "TipsForBindDeskTopACMessageStep2"};
    for (const auto& [language, phone] : kPhoneWords) {
        SCOPED_TRACE(language);
        // text() answers in the language set last, so the language has to be switched before any
        // key is read. That is also why the test puts English back at the end.
        setInterfaceLanguage(language);
        for (const char* key : kTips) {
            SCOPED_TRACE(key);
            EXPECT_FALSE(text(key).contains(QString::fromUtf8(phone), Qt::CaseInsensitive));
            // The search is for the name written with a plain hyphen, at which a line may break. A
            // text that uses a non-breaking hyphen does not match and passes.
            EXPECT_FALSE(text(key).contains("Wi-Fi"));
        }
    }
    setInterfaceLanguage("es");
    EXPECT_EQ(text("NorvoACNameForBind"), QString::fromUtf8("Aire acondicionado"));
    setInterfaceLanguage("ru");
    EXPECT_EQ(text("newGroup"), QString::fromUtf8("Новая комната"));
    setInterfaceLanguage("en");
}

// Each first tip of the add road, in its alert, ends every paragraph with more than a
// character or two on its last line ("态。" stood alone under the purifier's tip).
TEST_F(UnitManagementTest, TheFirstTipsLeaveNoWordAloneOnALine)
{
    // Lays each paragraph out again with the font and width the label uses, to learn where its
    // lines break. A line's width must be set before its start and length are read, since the
    // width decides how much text it takes. createLine() returns an invalid line once the
    // paragraph is used up, which ends the loop. Spaces at a line's ends are trimmed so that they
    // do not count as characters.
    const auto linesOf = [](const Label* label) {
        QStringList lines;
        for (const QString& paragraph : label->text().split('\n')) {
            QTextLayout layout(paragraph, label->fittedFont(label->width()));
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(label->width());
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        return lines;
    };
    const struct {
        const char* language;
        int chooserButton;  // none outside Chinese
    } kTips[] = {{"en", 0}, {"fr", 0}, {"it", 0}, {"es", 0}, {"ru", 0}, {"zh-Hans", 1}, {"zh-Hans", 2}, {"zh-Hans", 3}};
    for (const auto& tip : kTips) {
        SCOPED_TRACE(std::string(tip.language) + " " + std::to_string(tip.chooserButton));
        setInterfaceLanguage(tip.language);
        ASSERT_TRUE(startAdding(tip.chooserButton));
        AlertView* first = nullptr;
        ASSERT_TRUE(waitFor([&] {
            first = onlyAlert();
            // Where a chooser was pressed it may still be found here, so it is ruled out by its
            // tag.
            return first && first->tag() != AirConditionerManageViewController::kKindChooserTag;
        }, kWaitMs));
        const Label* message = nullptr;
        // Several labels can bear this object name, for instance one belonging to the chooser that
        // was just closed. The one wanted is visible and holds the first tip's message.
        for (const Label* shown : app->window()->findChildren<Label*>("alertMessage"))
            if (shown->isVisible() && shown->text() == first->message())
                message = shown;
        ASSERT_TRUE(message);
        // The limit applies to all lines, not only to a paragraph's last one. A line of two
        // characters such as "态。" has size 2 and fails, while one of three passes.
        for (const QString& line : linesOf(message))
            EXPECT_GT(line.size(), 2) << line.toStdString() << " in " << message->text().toStdString();
        press(first, 0);
        closeApp();
    }
    setInterfaceLanguage("en");
}

TEST_F(UnitManagementTest, AddIsRefusedAtTheUnitLimit)
{
    // Thirteen more units bound elsewhere make sixteen.
    for (int i = 0; i < 13; ++i) {
        // The number is padded to two digits, so the MACs run from B0B1C2D3E400 to B0B1C2D3E412
        // and none equals one from home(). The units must be added before openUnitList(), because
        // the login in it is what brings them into the manager.
        cloudstandin::DeviceOperations::Unit unit;
        unit.mac = QString("B0B1C2D3E4%1").arg(i, 2, 10, QChar('0')).toStdString();
        unit.name = "Spare " + std::to_string(i);
        devices.addUnit(kAccount, unit);
    }
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    // Confirms the starting point: 3 units from home() and 13 added here. With exactly sixteen
    // units bound, Add must already be refused.
    EXPECT_EQ(manager()->rmtDev().size(), 16u);
    tap(rightButton(list));
    AlertView* limit = alertWithMessage(text("airconOver16CannotAdd"));
    ASSERT_TRUE(limit);
    press(limit, 0);
    drainMainQueue();
    EXPECT_EQ(top<AirConditionerManageViewController>(), list);
}

TEST_F(UnitManagementTest, ARenameReachesTheCloudAndShowsEverywhereAnEmptyOrRefusedNameChangesNothing)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    AirConditionerEditorViewController* page = openPage(list, "A0B1C2D3E401");
    ASSERT_TRUE(page);
    // How far each caption stands above or below its value: the same before and after the
    // rename, whose reload reuses the rows.
    const auto captionOffsets = [&] {
        // Each offset is the caption's vertical centre minus the value's, in the order name,
        // group, city. If a cell or label is missing the result is empty, which fails the size
        // check before the rename and the comparison with the earlier offsets after it.
        std::vector<double> offsets;
        for (const auto& [section, name] : {std::pair{0, "nameValue"}, std::pair{page->groupSection(), "groupValue"},
                                            std::pair{page->citySection(), "cityValue"}}) {
            TableViewCell* cell = page->tableView()->cellForRowAtIndexPath({section, 0});
            Label* value = valueOf(page->tableView(), section, name);
            if (!cell || !value)
                return std::vector<double>{};
            offsets.push_back(UserInput::frameInWindow(cell->textLabel()).center().y() -
                              UserInput::frameInWindow(value).center().y());
        }
        return offsets;
    };
    const std::vector<double> before = captionOffsets();
    ASSERT_EQ(before.size(), 3u);
    // Before the rename a caption may stand up to 3 units off its value. After it the offsets must
    // equal the earlier ones exactly, so any shift caused by reusing the rows is noticed.
    for (double offset : before)
        EXPECT_LE(std::abs(offset), 3.0);
    tapCell(page->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerRenameViewController>() != nullptr; }, kWaitMs));
    AirConditionerRenameViewController* rename = top<AirConditionerRenameViewController>();
    EXPECT_EQ(rename->textField()->text(), "Living room");

    // An empty name: its alert, nothing sent.
    type(rename->textField(), QString());
    tap(rightButton(rename));
    AlertView* empty = alertWithMessage(text("ERROR_DEV_NAME_NULL"));
    ASSERT_TRUE(empty);
    press(empty, 0);
    // A refusal: the service's message in the app's alert, the screen stays with the text.
    devices.setRefuseRename(true);
    type(rename->textField(), "Study");
    tap(rightButton(rename));
    // This count also covers the empty name tried before: had that been sent, there would be two
    // requests by now and the wait for exactly one would fail.
    ASSERT_TRUE(waitFor([&] { return requestsTo("airconditioner/update_macname").size() == 1; }));
    ASSERT_TRUE(alertWithTag(AppDelegate::kFailureAlertTag));
    EXPECT_TRUE(XUIAlertView::getAlertOnshow()->message().contains("refused"));
    answerAlert();
    EXPECT_TRUE(overlayGone());
    EXPECT_EQ(top<AirConditionerRenameViewController>(), rename);
    EXPECT_EQ(rename->textField()->text(), "Study");
    EXPECT_EQ(managerUnit("A0B1C2D3E401")->nickname(), "Living room");

    devices.setRefuseRename(false);
    // The name is not typed again. The screen kept "Study" after the refusal, so the same text
    // goes out a second time, and the refused request and this one make the two that are counted
    // below.
    tap(rightButton(rename));
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerEditorViewController>() == page; }));
    const auto sent = requestsTo("airconditioner/update_macname");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back().field("mac"), "A0B1C2D3E401");
    EXPECT_EQ(sent.back().field("upname"), "Study");
    EXPECT_FALSE(sent.back().field("session").empty());
    EXPECT_EQ(valueOf(page->tableView(), 0, "nameValue")->text(), "Study");
    EXPECT_EQ(captionOffsets(), before);
    EXPECT_EQ(managerUnit("A0B1C2D3E401")->nickname(), "Study");
    // An optional must hold a value before it is dereferenced, so the row's presence is asserted
    // first.
    ASSERT_TRUE(tableRow("A0B1C2D3E401"));
    EXPECT_EQ(tableRow("A0B1C2D3E401")->name(), "Study");
    EXPECT_EQ(devices.unitsOf(kAccount).front().name, "Study");
    ASSERT_TRUE(overlayGone());
    tap(page->navigationItem()->leftBarButtonItems().back().customView);
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerManageViewController>() == list; }, kWaitMs));
    EXPECT_TRUE(shownNames(list).contains("Study"));

    // On the control tab, the unit list pulled up from the group page names it too.
    navigation()->popToViewController(navigation()->viewControllers()[1], false);
    mainMenuViewController* menu = menuOnTop();
    ASSERT_TRUE(menu);
    tap(menu->tabButtons().front());
    auto* control = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
    ASSERT_TRUE(control);
    ASSERT_TRUE(waitFor([&] { return control->isIndicatorHidden(); }, kWaitMs));
    // The unit list may not have been created, or its view not loaded, until it is pulled up, so
    // both are checked before any label is searched. The label must also be visible, because a
    // hidden one would not show the user the new name.
    const auto unitNamed = [&](const QString& name) {
        if (!control->unitList() || !control->unitList()->isViewLoaded())
            return false;
        for (Label* label : control->unitList()->view()->findChildren<Label*>())
            if (label->objectName().startsWith("unitName") && label->text() == name && label->isVisible())
                return true;
        return false;
    };
    // A finger up the page pulls the list up (once the page takes touches again).
    bool named = false;
    // One swipe may not be enough to bring the list up, so up to three are tried. Each gets a
    // third of the usual waiting time, which keeps the total near one full wait. The drag goes 210
    // up and 5 to the side.
    for (int swipe = 0; swipe < 3 && !named; ++swipe) {
        ASSERT_TRUE(UserInput::waitUntilReachable(control->view()));
        UserInput::drag(UserInput::pointIn(control->view(), {160, 330}), UserInput::pointIn(control->view(), {165, 120}));
        named = waitFor([&] { return unitNamed("Study"); }, kWaitMs / 3);
    }
    EXPECT_TRUE(named);
}

TEST_F(UnitManagementTest, TheGroupChoiceMovesTheUnitAndANewNameBecomesAGroupOnlyWhenTapped)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    AirConditionerEditorViewController* page = openPage(list, "A0B1C2D3E401");
    ASSERT_TRUE(page);
    tapCell(page->tableView()->cellForRowAtIndexPath({page->groupSection(), 0}));
    ASSERT_TRUE(waitFor([&] { return top<AirAddGroupViewController>() != nullptr; }, kWaitMs));
    AirAddGroupViewController* choice = top<AirAddGroupViewController>();
    // Finds the first row that contains a tick image, or -1 when there is none. The rows are read
    // again on every call, so it can be polled while a choice takes effect.
    const auto tickedRow = [&] {
        TableView* table = choice->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            if (table->cellForRowAtIndexPath({0, row})->contentView()->findChild<ImageView*>("groupTick"))
                return row;
        return -1;
    };
    const QStringList groups = choice->groupList();
    // The order is asserted because the rest of the test addresses rows by number: 0 is "Living",
    // 1 is "My Home", and "Den" becomes 2 once it is added.
    ASSERT_EQ(groups, (QStringList{"Living", "My Home"}));
    EXPECT_EQ(tickedRow(), 0);
    EXPECT_TRUE(choice->explanation()->text().contains("\"Living room\""));

    // Its own group: nothing sent.
    tapCell(choice->tableView()->cellForRowAtIndexPath({0, 0}));
    // Drained first, so that a request still waiting in the queue would be seen by the check that
    // none was sent.
    drainMainQueue();
    EXPECT_TRUE(requestsTo("device/change_class").empty());
    // The default group: moved there on the cloud, the tick follows.
    tapCell(choice->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(waitFor([&] { return tickedRow() == 1; }));
    ASSERT_EQ(requestsTo("device/change_class").size(), 1u);
    EXPECT_EQ(requestsTo("device/change_class").front().field("mac"), "A0B1C2D3E401");
    EXPECT_EQ(managerUnit("A0B1C2D3E401")->GroupName(), std::optional<std::string>("My Home"));

    // A new name from the name entry is a row, a group only once tapped; twice is refused.
    for (int visit = 0; visit < 2; ++visit) {
        // The row that leads to the name entry is the last one, and it moves as names are added:
        // row 2 on the first visit, row 3 once "Den" stands before it. Its index is therefore
        // worked out on each visit. Both visits return to the choice page, and the alert about the
        // duplicate is looked for there after the second.
        tapCell(choice->tableView()->cellForRowAtIndexPath({0, choice->tableView()->numberOfRowsInSection(0) - 1}));
        ASSERT_TRUE(waitFor([&] { return top<EditGroupViewController>() != nullptr; }, kWaitMs));
        type(top<EditGroupViewController>()->textField(), "Den");
        tap(rightButton(top<EditGroupViewController>()));
        ASSERT_TRUE(waitFor([&] { return top<AirAddGroupViewController>() == choice; }, kWaitMs));
    }
    AlertView* duplicate = alertWithMessage(text("groupAddFailedExitGroup"));
    ASSERT_TRUE(duplicate);
    press(duplicate, 0);
    EXPECT_EQ(choice->groupList(), (QStringList{"Living", "My Home", "Den"}));
    // Still the single request from the move to "My Home", and a negative index from the manager
    // means that it knows no such group. The tap on row 2 is what raises the count to 2 and makes
    // the index valid.
    EXPECT_EQ(requestsTo("device/change_class").size(), 1u);
    EXPECT_LT(manager()->getGroupIndexByGroupName("Den"), 0);
    tapCell(choice->tableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(waitFor([&] { return tickedRow() == 2; }));
    EXPECT_EQ(requestsTo("device/change_class").size(), 2u);
    EXPECT_GE(manager()->getGroupIndexByGroupName("Den"), 0);
    EXPECT_EQ(devices.unitsOf(kAccount).front().groupName, "Den");

    ASSERT_TRUE(overlayGone());
    tap(choice->navigationItem()->leftBarButtonItems().back().customView);
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerEditorViewController>() == page; }, kWaitMs));
    EXPECT_EQ(valueOf(page->tableView(), page->groupSection(), "groupValue")->text(), "Den");
}

TEST_F(UnitManagementTest, TheCityRowPlacesTheUnitOnTheCloud)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    AirConditionerEditorViewController* page = openPage(list, "A0B1C2D3E401");
    ASSERT_TRUE(page);
    tapCell(page->tableView()->cellForRowAtIndexPath({page->citySection(), 0}));
    ASSERT_TRUE(waitFor([&] { return top<provinceViewController>() != nullptr; }, kWaitMs));
    tapCell(top<provinceViewController>()->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(waitFor([&] { return top<AirCityViewController>() != nullptr; }, kWaitMs));
    // Rows are found by the name that the city table gives for a code, so the test does not have
    // to spell out any place names.
    const auto place = [](const char* id) { return QString::fromStdString(CityTable::locationNameByCode(id)); };
    tapCell(rowWithText(top<AirCityViewController>()->tableView(), place("10101")));
    // The tap on the first place leaves a controller of the same class on top, so waiting for the
    // class would prove nothing. The number of nodes tells when the next level can be tapped.
    ASSERT_TRUE(waitFor([&] { return top<AirCityViewController>()->nodes().size() == 3; }, kWaitMs));
    tapCell(rowWithText(top<AirCityViewController>()->tableView(), place("101010200")));
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerEditorViewController>() == page; }));
    // The row shows the new place once the service has taken it.
    ASSERT_TRUE(waitFor([&] {
        return valueOf(page->tableView(), page->citySection(), "cityValue")->text() == place("101010200");
    }, kWaitMs));
    ASSERT_EQ(requestsTo("device/change_city").size(), 1u);
    EXPECT_EQ(requestsTo("device/change_city").front().field("city"), "101010200");
}

TEST_F(UnitManagementTest, AConfirmedDeleteUnbindsTheUnitEverywhereAFailureKeepsIt)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    AirConditionerEditorViewController* page = openPage(list, "A0B1C2D3E403");
    ASSERT_TRUE(page);
    // Cancel deletes nothing.
    pressDelete(page);
    // Button 0 cancels and button 1 confirms. Every press on Delete brings up a new confirmation,
    // so the pointer is fetched again each time and not reused.
    AlertView* confirm = alertWithMessage(text("are you sure to delete this setting"));
    ASSERT_TRUE(confirm);
    press(confirm, 0);
    drainMainQueue();
    EXPECT_TRUE(requestsTo("device/dev_unbind").empty());

    // A refused unbind: its alert, the unit stays everywhere.
    devices.setRefuseUnbind(true);
    pressDelete(page);
    confirm = alertWithMessage(text("are you sure to delete this setting"));
    ASSERT_TRUE(confirm);
    press(confirm, 1);
    // The page's own alert, or the app's failure alert with the service's message when the
    // manager has reported the refusal first (one alert shows at a time).
    AlertView* failed = nullptr;
    ASSERT_TRUE(waitFor([&] {
        failed = onlyAlert();
        return failed && (failed->message() == text("DisBindAirconFaildMessage") ||
                          (failed->tag() == AppDelegate::kFailureAlertTag && failed->message().contains("refused")));
    }, kWaitMs));
    EXPECT_TRUE(overlayGone());
    EXPECT_EQ(top<AirConditionerEditorViewController>(), page);
    EXPECT_TRUE(managerUnit("A0B1C2D3E403"));
    EXPECT_TRUE(tableRow("A0B1C2D3E403"));
    EXPECT_EQ(devices.unitsOf(kAccount).size(), 3u);
    // The failure alert has to be closed and gone before Delete is pressed again, because it would
    // cover the page.
    press(failed, 0);
    ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().empty(); }, kWaitMs));
    devices.setRefuseUnbind(false);
    // The refused attempt has already sent an unbind request. Clearing it lets the check after the
    // successful delete expect exactly one.
    standin.clearRequests();

    const size_t unitsBefore = manager()->rmtDev().size();
    pressDelete(page);
    confirm = alertWithMessage(text("are you sure to delete this setting"));
    ASSERT_TRUE(confirm);
    press(confirm, 1);
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerManageViewController>() == list; }));
    ASSERT_EQ(requestsTo("device/dev_unbind").size(), 1u);
    // The MAC is put into upper case before it is compared, so the letter case used in the request
    // does not matter.
    EXPECT_EQ(QString::fromStdString(requestsTo("device/dev_unbind").front().field("mac")).toUpper(), "A0B1C2D3E403");
    // The unit has to be missing from the shown list, the manager's groups, the manager's
    // rmtDev(), the device table and the cloud's units. Each is checked on its own, since one
    // could be updated without the others.
    EXPECT_EQ(shownNames(list).size(), 2);
    EXPECT_FALSE(managerUnit("A0B1C2D3E403"));
    EXPECT_EQ(manager()->rmtDev().size(), unitsBefore - 1);
    EXPECT_FALSE(tableRow("A0B1C2D3E403"));
    EXPECT_EQ(devices.unitsOf(kAccount).size(), 2u);
}

TEST_F(UnitManagementTest, OnlyTheMasterAddsAndDeletesAndWithoutASessionGroupAndCityPushNothing)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    // Kept so that the login user, who is changed in place below, can be given the same session
    // back at the end.
    const std::string session = User::getLoginUser()->session();
    // A family member: the prohibition for Add and for Delete.
    User::getLoginUser()->setUserType("2");
    tap(rightButton(list));
    AlertView* refused = alertWithMessage(text("prohibit_subusr_oper"));
    ASSERT_TRUE(refused);
    press(refused, 0);
    ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().empty(); }, kWaitMs));
    AirConditionerEditorViewController* page = openPage(list, "A0B1C2D3E402");
    ASSERT_TRUE(page);
    pressDelete(page);
    refused = alertWithMessage(text("prohibit_subusr_oper"));
    ASSERT_TRUE(refused);
    press(refused, 0);
    ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().empty(); }, kWaitMs));
    // The master's type is restored before the session is taken away, so that in the next part
    // only the missing session can be the reason for a notice. The page opened above stays open
    // for that part.
    User::getLoginUser()->setUserType("1");

    // Without a session: the literal notices, nothing pushed.
    User::getLoginUser()->setSession("");
    const struct {
        int section;
        const char* notice;
    } kRows[] = {
        {page->groupSection(), AirConditionerEditorViewController::kNoSessionGroupMessage},
        {page->citySection(), AirConditionerEditorViewController::kNoSessionCityMessage},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.section);
        TableViewCell* cell = page->tableView()->cellForRowAtIndexPath({row.section, 0});
        // The page still stands at its Delete button after pressDelete(), so the group and city
        // rows first have to be brought back into reach from there.
        swipeUntilReachable(page->tableView(), cell, false);
        tapCell(cell);
        AlertView* notice = alertWithMessage(QString::fromUtf8(row.notice));
        ASSERT_TRUE(notice);
        // The button is compared with a fixed Chinese literal, like the notices themselves, and
        // not with a translated text.
        EXPECT_EQ(notice->buttonTitleAtIndex(0), QString::fromUtf8("确定"));
        press(notice, 0);
        ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().empty(); }, kWaitMs));
        drainMainQueue();
        EXPECT_EQ(top<AirConditionerEditorViewController>(), page);
    }
    User::getLoginUser()->setSession(session);
    EXPECT_TRUE(requestsTo("device/dev_unbind").empty());
}

TEST_F(UnitManagementTest, AUnitOfAGroupOfThisMachineOnlyLeavesTheDeviceTableWithoutARequest)
{
    // Provisioning records a unit of a group new to this machine with its group name as group id.
    AirConditionerManageViewController* list = openUnitList([&] {
        // Replaces the id "G1" by the group's name "Living", the state in which a delete is
        // handled on this machine alone. It has to happen before the list is made. The cloud
        // therefore still holds all three units at the end, while the device table and the list
        // have lost this one.
        const auto unit = managerUnit("A0B1C2D3E401");
        unit->setGroupID(unit->GroupName());
    });
    ASSERT_TRUE(list);
    ASSERT_TRUE(tableRow("A0B1C2D3E401"));
    AirConditionerEditorViewController* page = openPage(list, "A0B1C2D3E401");
    ASSERT_TRUE(page);
    pressDelete(page);
    AlertView* confirm = alertWithMessage(text("are you sure to delete this setting"));
    ASSERT_TRUE(confirm);
    press(confirm, 1);
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerManageViewController>() == list; }, kWaitMs));
    EXPECT_FALSE(tableRow("A0B1C2D3E401"));
    EXPECT_EQ(shownNames(list).size(), 2);
    // The list is already back on top, but a request could still be queued. Draining first makes
    // the check for none meaningful.
    drainMainQueue();
    EXPECT_TRUE(requestsTo("device/dev_unbind").empty());
    EXPECT_EQ(devices.unitsOf(kAccount).size(), 3u);
}

// The Chinese interface lists purifiers and desktop units too, each with its own settings page.
class ChineseUnitManagementTest : public UnitManagementTest {
protected:
    static constexpr const char* kPurifierMac = "A0B1C2D3E404";
    static constexpr const char* kDesktopMac = "A0B1C2D3E405";

    // An air conditioner in "Living", a purifier in "Hall" and a desktop unit in no group.
    std::vector<BoundUnit> home() const override
    {
        // Only the purifier row gives a last value, "00000033", which is the catalogue that the
        // Chinese interface asks for in addition to "00000002". The differing types are what lead
        // to the three kinds of settings page.
        return {
            {"A0B1C2D3E401", "127.0.0.2", "G1", "Living", "Living room"},
            {kPurifierMac, "127.0.0.3", "G2", "Hall", "Hall purifier", UnitStandIn::kPurifierTypeId, "00000033"},
            {kDesktopMac, "127.0.0.4", "", "", "Desk unit", Aircon::kDesktopTypeId},
        };
    }
    void SetUp() override
    {
        // The base set-up runs first and the language is chosen after it, but still before any
        // test launches the app, so login and the unit list already run in Chinese.
        UnitManagementTest::SetUp();
        setInterfaceLanguage("zh-Hans");
    }
    // What the user reads on the page: each section's caption, and its value or the Delete button.
    static QStringList shownRows(AirConditionerEditorViewController* page)
    {
        // Every row becomes one string, for example "MAC: A0B1C2D3E404", so that a whole page can
        // be compared with a single list. The Delete row has no caption and shows as the button's
        // title in brackets. A missing cell is entered as "(none)" and not left out, so that the
        // rows after it keep their positions.
        QStringList rows;
        TableView* table = page->tableView();
        for (int section = 0; section < table->numberOfSections(); ++section) {
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
                TableViewCell* cell = table->cellForRowAtIndexPath({section, row});
                if (!cell) {
                    rows.push_back("(none)");
                    continue;
                }
                QString shown = cell->textLabel()->text();
                // Only labels placed directly in the content view whose object name ends in
                // "Value" are taken, such as "nameValue" or "cityValue". This keeps the caption
                // from being added a second time.
                for (Label* value : cell->contentView()->findChildren<Label*>(QString(), Qt::FindDirectChildrenOnly))
                    if (value->objectName().endsWith("Value"))
                        shown += ": " + value->text();
                if (page->deleteButton()->parentWidget() == cell->contentView())
                    shown += "[" + page->deleteButton()->titleLabel()->text() + "]";
                if (cell->accessoryView() && cell->accessoryView()->objectName() == "typeTick")
                    shown += " (ticked)";
                rows.push_back(shown);
            }
        }
        return rows;
    }
};

TEST_F(ChineseUnitManagementTest, OnlyTheChineseInterfaceAsksForAndListsPurifiersAndDesktopUnits)
{
    const struct {
        const char* language;
        const char* askedCatalogues;
        QStringList listed;
    } kCases[] = {
        {"zh-Hans", "00000002,00000033", {"Living room", "Hall purifier", "Desk unit"}},
        {"en", "00000002", {"Living room"}},
    };
    for (const auto& road : kCases) {
        SCOPED_TRACE(road.language);
        setInterfaceLanguage(road.language);
        std::vector<cloudstandin::RecordedRequest> asked;
        // The requests are copied in the hook because openUnitList() clears them before it
        // returns. The copy shows which catalogues were asked for at login, and the app is closed
        // after each round so that the next language logs in afresh.
        AirConditionerManageViewController* list =
            openUnitList([&] { asked = requestsTo(cloudstandin::DeviceOperations::kListPath); });
        ASSERT_TRUE(list);
        QStringList shown = shownNames(list);
        // Both lists are sorted before they are compared, as this test is about which units are
        // listed and not about their order.
        shown.sort();
        QStringList expected = road.listed;
        expected.sort();
        EXPECT_EQ(shown, expected);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().field("type"), road.askedCatalogues);
        closeApp();
    }
}

TEST_F(ChineseUnitManagementTest, PurifierAndDesktopUnitPagesShowTheirRowsAndRenameOnTheCloud)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    ASSERT_EQ(managerNames().size(), 3);
    ASSERT_TRUE(managerUnit(kDesktopMac));
    ASSERT_TRUE(managerUnit(kPurifierMac));
    // Read from the purifier but expected on both pages, so the two units must have the same
    // place. It is asserted not to be empty, because an empty name would make the comparison of
    // the city row say little.
    const QString place = QString::fromStdString(CityTable::locationNameByCode(managerUnit(kPurifierMac)->cityID()));
    ASSERT_FALSE(place.isEmpty());
    const struct {
        const char* mac;
        const char* picture;
        bool purifier;
        const char* cityCaption;
        QString group;
        const char* newName;
    } kPages[] = {
        {kPurifierMac, "icon_purifier", true, "purifierCity", "Hall", "卧室净化器"},
        {kDesktopMac, "icon_desktopac", false, "desktopACCity", text("My Home"), "Desk 2"},
    };
    for (const auto& unit : kPages) {
        SCOPED_TRACE(unit.mac);
        const int section = sectionOf(list, unit.mac);
        ASSERT_GE(section, 0);
        EXPECT_EQ(list->tableView()->cellForRowAtIndexPath({section, 0})->imageView()->image().name(), unit.picture);
        // Read before the page is opened, since the rename further down changes the unit's name
        // and the old one is still needed for the page's rows and the rename field.
        const QString oldName = QString::fromStdString(managerUnit(unit.mac)->nickname());
        AirConditionerEditorViewController* page = openPage(list, unit.mac);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->isInPurifier(), unit.purifier);
        EXPECT_EQ(page->isDesktopAC(), !unit.purifier);
        // Name, group, place, MAC and Delete, one row each, no type rows.
        EXPECT_EQ(shownRows(page), (QStringList{text("NAME") + ": " + oldName, text("suozaizu") + ": " + unit.group,
                                                text(unit.cityCaption) + ": " + place, QString("MAC: ") + unit.mac,
                                                "[" + text("RL_Delete") + "]"}));

        // The group and city rows open the group choice and the pickers.
        const struct {
            int section;
            std::function<bool()> opened;
        } kRows[] = {
            {page->groupSection(), [&] { return top<AirAddGroupViewController>() != nullptr; }},
            {page->citySection(), [&] { return top<provinceViewController>() != nullptr; }},
        };
        for (const auto& row : kRows) {
            tapCell(page->tableView()->cellForRowAtIndexPath({row.section, 0}));
            // Only the opening of the screen is tested. It is popped at once without a choice, so
            // the group and the place stay as they were for the rest of the round.
            ASSERT_TRUE(waitFor(row.opened, kWaitMs)) << row.section;
            navigation()->popViewController(false);
            ASSERT_TRUE(waitFor([&] { return top<AirConditionerEditorViewController>() == page; }, kWaitMs));
        }

        // A rename through the page reaches the cloud and shows on the page and in the list.
        tapCell(page->tableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(waitFor([&] { return top<AirConditionerRenameViewController>() != nullptr; }, kWaitMs));
        AirConditionerRenameViewController* rename = top<AirConditionerRenameViewController>();
        EXPECT_EQ(rename->textField()->text(), oldName);
        type(rename->textField(), QString::fromUtf8(unit.newName));
        tap(rightButton(rename));
        ASSERT_TRUE(waitFor([&] { return top<AirConditionerEditorViewController>() == page; }));
        // Requests add up over both rounds, so the latest is the one that belongs to this unit.
        // The total of two is checked after the loop.
        const auto sent = requestsTo("airconditioner/update_macname");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().field("mac"), unit.mac);
        EXPECT_EQ(sent.back().field("upname"), unit.newName);
        EXPECT_EQ(valueOf(page->tableView(), 0, "nameValue")->text(), QString::fromUtf8(unit.newName));
        // Reloaded again, the row's reused cell holds its new name label only, at once.
        page->tableView()->reloadData();
        EXPECT_EQ(page->tableView()->cellForRowAtIndexPath({0, 0})->contentView()->findChildren<Label*>("nameValue").size(), 1);
        EXPECT_EQ(managerUnit(unit.mac)->nickname(), unit.newName);
        ASSERT_TRUE(tableRow(unit.mac));
        EXPECT_EQ(tableRow(unit.mac)->name(), unit.newName);
        ASSERT_TRUE(overlayGone());
        tap(page->navigationItem()->leftBarButtonItems().back().customView);
        ASSERT_TRUE(waitFor([&] { return top<AirConditionerManageViewController>() == list; }, kWaitMs));
        EXPECT_TRUE(shownNames(list).contains(QString::fromUtf8(unit.newName)));
    }
    ASSERT_EQ(requestsTo("airconditioner/update_macname").size(), 2u);
    for (const char* mac : {kPurifierMac, kDesktopMac}) {
        bool found = false;
        // If the cloud does not hold the unit at all, found stays false and the check fails, just
        // as it does when the two names differ.
        for (const auto& stored : devices.unitsOf(kAccount))
            if (stored.mac == mac)
                found = stored.name == managerUnit(mac)->nickname();
        EXPECT_TRUE(found) << mac;
    }
}

TEST_F(ChineseUnitManagementTest, PurifierAndDesktopUnitPagesFitTheirTexts)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    // A purifier has its own page in Chinese only.
    AirConditionerEditorViewController* page = openPage(list, kPurifierMac);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isInPurifier());
    EXPECT_TRUE(textFits(app->window()));
    navigation()->popViewController(false);
    ASSERT_TRUE(waitFor([&] { return top<AirConditionerManageViewController>() == list; }, kWaitMs));

    // A desktop unit keeps its page in every language (listed from this machine's table when the
    // cloud cannot be reached).
    const std::shared_ptr<Aircon> desktop = managerUnit(kDesktopMac);
    ASSERT_TRUE(desktop);
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            // A new page is built directly from the unit each time it is to be shown, which avoids
            // the way through the list and works the same in any language.
            auto* shown = new AirConditionerEditorViewController(app->waitOverlay());
            shown->setAirConditioner(desktop);
            return showOverMenu(shown);
        },
        [&] { backToMenu(); },
        "textfit_setup_unit_page_desktop"));
}

// The kind chooser stacks its buttons as the platform's alerts do: the three kinds from the top
// in their order, cancel last; a tap on the last row only closes it, one on the first row
// starts adding an air conditioner.
TEST_F(ChineseUnitManagementTest, TheKindChoosersCancelStandsLastBelowTheThreeKinds)
{
    AirConditionerManageViewController* list = openUnitList();
    ASSERT_TRUE(list);
    const auto openChooser = [&]() -> AlertView* {
        tap(rightButton(list));
        AlertView* chooser = nullptr;
        waitFor([&] {
            chooser = onlyAlert();
            return chooser && chooser->tag() == AirConditionerManageViewController::kKindChooserTag;
        }, kWaitMs);
        return chooser;
    };
    AlertView* chooser = openChooser();
    ASSERT_TRUE(chooser);
    ASSERT_EQ(chooser->numberOfButtons(), 4);
    // Top to bottom, what each row says.
    std::vector<std::pair<double, QString>> rows;
    for (int index = 0; index < chooser->numberOfButtons(); ++index)
        rows.emplace_back(UserInput::frameInWindow(chooser->buttonAtIndex(index)).center().y(), chooser->buttonTitleAtIndex(index));
    std::sort(rows.begin(), rows.end());
    QStringList shown;
    for (const auto& row : rows)
        shown << row.second;
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("空调"), QString::fromUtf8("空气净化器"), QString::fromUtf8("桌面净化器"),
                                  text("cancel")}));
    saveScreenshot(app->window(), "setup_kind_chooser_zh");
    const QRectF box = chooser->alertFrame();
    const double rowHeight = UserInput::frameInWindow(chooser->buttonAtIndex(0)).height();
    // Taps a point worked out from the box and not the button object, so the test fails if another
    // row lies there. With a bottom edge at 400 and rows 44 high, this point is at 378, the middle
    // of the last row.
    UserInput::tap(QPointF(box.center().x(), box.bottom() - rowHeight / 2));
    ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().empty(); }, kWaitMs));
    // A tip could still follow from queued work, so the alerts are checked once more after the
    // queue has been drained.
    drainMainQueue();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_EQ(top<AirConditionerManageViewController>(), list);

    chooser = openChooser();
    ASSERT_TRUE(chooser);
    // Four rows up from the bottom edge and half a row down again is the middle of the first row:
    // with the edge at 400 and rows 44 high, 400 - 176 + 22 = 246. The box measured on the first
    // chooser is used again, so the second has to appear in the same place.
    UserInput::tap(QPointF(box.center().x(), box.bottom() - 4 * rowHeight + rowHeight / 2));
    EXPECT_TRUE(alertWithTag(AirConditionerManageViewController::kAirConditionerStep1Tag));
}
