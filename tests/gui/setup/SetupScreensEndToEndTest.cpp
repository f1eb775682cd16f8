// The new-unit form's checks, the group name entry from both openers, the place pickers in
// their three modes and the text fit of every setup screen, driven as a user drives them in
// the whole app against the stand-ins.
#include "ProvisioningRoadFixture.h"

#include "DrawnScreen.h"

#include <QRegularExpression>

#include <optional>

#include "AirCityViewController.h"

#include "kit/ImageView.h"
#include "kit/NavigationItem.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "storage/CityTable.h"

using namespace provisioning;

namespace {

QString chinese(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf8("客");
    return text;
}

}  // namespace

class SetupScreensTest : public ProvisioningRoadTest {
protected:
    // A user's tap on a row, after swiping the list up until the row is in sight.
    void tapCell(TableViewCell* cell)
    {
        ASSERT_TRUE(cell);
        auto* table = qobject_cast<TableView*>(cell->parentWidget() ? cell->parentWidget()->parentWidget() : nullptr);
        if (!UserInput::isReachable(cell)) {
            TableView* list = table ? table : top<AtempBindViewController>() ? top<AtempBindViewController>()->tableView() : nullptr;
            ASSERT_TRUE(list);
            swipeUntilReachable(list, cell);
        }
        ASSERT_TRUE(UserInput::waitUntilReachable(cell));
        UserInput::tap(cell);
    }
    // A user's tap on a row of a long list: swiped towards it until it is in reach. The row's cell
    // is asked for again after each swipe, as the table gives its cells to other rows meanwhile.
    void tapListRow(TableView* table, const IndexPath& row)
    {
        const QRectF frame = UserInput::frameInWindow(table);
        for (int swipe = 0; swipe < 10 && !UserInput::isReachable(table->cellForRowAtIndexPath(row)); ++swipe) {
            const bool below = table->rectForRowAtIndexPath(row).center().y() > table->contentOffset().y() + frame.height() / 2;
            const QPointF low(frame.center().x(), frame.bottom() - 20);
            const QPointF high(frame.center().x(), frame.top() + 40);
            UserInput::drag(below ? low : high, below ? high : low);
            settle();
        }
        TableViewCell* cell = table->cellForRowAtIndexPath(row);
        ASSERT_TRUE(UserInput::waitUntilReachable(cell));
        UserInput::tap(cell);
    }
        QString place(const char* id) { return QString::fromStdString(CityTable::locationNameByCode(id)); }
    // Walks the pickers from the province level: China, then Beijing, then the end node.
    void pickInBeijing(const char* endNode)
    {
        ASSERT_TRUE(waitFor([&] { return top<provinceViewController>() != nullptr; }, kWaitMs));
        provinceViewController* provinces = top<provinceViewController>();
        ASSERT_EQ(provinces->rootNodes().front().nodeId(), "101");
        tapCell(provinces->tableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(waitFor([&] { return top<cityViewController>() != nullptr; }, kWaitMs));
        tapCell(rowWithText(top<cityViewController>()->tableView(), place("10101")));
        ASSERT_TRUE(waitFor([&] { return top<cityViewController>()->nodes().size() == 3; }, kWaitMs));
        cityViewController* cities = top<cityViewController>();
        tapCell(rowWithText(cities->tableView(), place(endNode)));
        ASSERT_TRUE(waitFor([&] { return !cities->navigationItem()->rightBarButtonItems().isEmpty(); }, kWaitMs));
        ASSERT_EQ(cities->nodes()[cities->selectRow()].nodeId(), endNode);
        Button* ok = rightButton(cities);
        ASSERT_TRUE(ok);
        tap(ok);
    }
    void answerAlert(int index = 0)
    {
        XUIAlertView* shown = XUIAlertView::getAlertOnshow();
        ASSERT_TRUE(shown);
        press(shown, index);
        ASSERT_TRUE(waitFor([&] { return XUIAlertView::getAlertOnshow() == nullptr; }, kWaitMs));
    }
};

TEST_F(SetupScreensTest, TheFormChecksTheNicknameThenTheCityAndKeepsWhatWasTyped)
{
    Settings::shared().set("setup", "default_city_id", "");
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    struct Case {
        QString name;
        int tag;             // a catalogue alert, or
        const char* message; // the message key of a plain one
    };
    for (const Case& c : {Case{"", 13206, nullptr}, Case{"abcdefghijklmnopqrst", 0, "NickNameOutRangMessage"},
                          Case{chinese(19), 0, "NickNameOutRangMessage"}, Case{QString::fromUtf8("a！b"), 0, "specialSymbols"},
                          Case{"a.b", 0, "specialSymbols"}, Case{"Hall 1_b-2", 13207, nullptr}, Case{chinese(10), 13207, nullptr}}) {
        SCOPED_TRACE(c.name.toStdString());
        setNickName(form, c.name);
        tap(form->nextButton());
        ASSERT_TRUE(waitFor([&] { return XUIAlertView::getAlertOnshow() != nullptr; }, kWaitMs));
        XUIAlertView* shown = XUIAlertView::getAlertOnshow();
        if (c.tag)
            EXPECT_EQ(shown->tag(), c.tag);
        else
            EXPECT_EQ(shown->message(), homeroad::text(c.message));
        answerAlert();
        EXPECT_EQ(form->nickNameField()->text(), c.name);
        EXPECT_EQ(top<AtempBindViewController>(), form);
    }
    EXPECT_EQ(module->configMessages(), 0);
    EXPECT_TRUE(unboundRows().empty());

    // The city from the pickers reaches the form.
    tapCell(form->tableView()->cellForRowAtIndexPath({2, 0}));
    pickInBeijing("101010200");
    ASSERT_TRUE(waitFor([&] { return top<AtempBindViewController>() == form; }, kWaitMs));
    EXPECT_EQ(form->cityText(), place("101010200"));
    EXPECT_EQ(form->adC()->cityid(), "101010200");
    auto* label = form->tableView()->cellForRowAtIndexPath({2, 0})->findChild<Label*>("cityLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), place("101010200"));
}

// In the Chinese interface, the only one that adds purifiers, the purifier's road names the
// purifier: the network list's words and the form's refusals.
TEST_F(SetupScreensTest, ThePurifiersRoadNamesThePurifierInChinese)
{
    Settings::shared().set("setup", "default_city_id", "");
    setLanguage("zh-Hans");
    startModule();
    module->setRefuseConfigurations(5);
    const QString purifier = QString::fromUtf8("净化器");
    const QString airConditioner = QString::fromUtf8("空调");
    findWifiViewController* list = openNetworkList(1);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->tableView()->numberOfRowsInSection(0) == 3; }, kWaitMs));
    auto* header = list->tableView()->findChild<Label*>("networkHeader");
    ASSERT_TRUE(header && header->isVisible());
    EXPECT_TRUE(header->text().contains(purifier)) << header->text().toStdString();
    EXPECT_FALSE(header->text().contains(airConditioner)) << header->text().toStdString();
    saveScreenshot(app->window(), "provisioning_purifier_network_list");

    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    const auto refusal = [&](const QString& name, int tag) {
        setNickName(form, name);
        tap(form->nextButton());
        XUIAlertView* shown = alertWithTag(tag);
        if (!shown)
            return QString("no alert %1").arg(tag);
        const QString message = shown->message();
        press(shown, 0);
        waitFor([&] { return XUIAlertView::getAlertOnshow() == nullptr; }, kWaitMs);
        return message;
    };
    for (const QString& message : {refusal("", 13206), refusal(purifier, 13207)}) {
        EXPECT_TRUE(message.contains(purifier)) << message.toStdString();
        EXPECT_FALSE(message.contains(airConditioner)) << message.toStdString();
    }
    tapCell(form->tableView()->cellForRowAtIndexPath({2, 0}));
    pickInBeijing("101010200");
    ASSERT_TRUE(waitFor([&] { return top<AtempBindViewController>() == form; }, kWaitMs));
    const QString failed = refusal(purifier, 13208);
    EXPECT_TRUE(failed.contains(purifier)) << failed.toStdString();
    EXPECT_FALSE(failed.contains(airConditioner)) << failed.toStdString();
    EXPECT_EQ(module->configMessages(), 3);
    setLanguage("en");
}

TEST_F(SetupScreensTest, AGroupNamedOnTheEntryScreenBecomesTheFormsChoiceBeforeTheNewGroupEntry)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->groupDataAry(), (QStringList{"Living", homeroad::text("New AC group")}));
    tapCell(form->tableView()->cellForRowAtIndexPath({3, 0}));  // opens the list
    ASSERT_TRUE(waitFor([&] { return form->tableView()->numberOfRowsInSection(3) == 3; }, kWaitMs));
    tapCell(form->tableView()->cellForRowAtIndexPath({3, 2}));  // "New AC group"
    ASSERT_TRUE(waitFor([&] { return top<EditGroupViewController>() != nullptr; }, kWaitMs));
    EditGroupViewController* entry = top<EditGroupViewController>();

    struct Case {
        QString name;
        int tag;
        const char* message;
        QString fieldAfter;
    };
    for (const Case& c : {Case{"", 0, "GroupNameEmptyMessage", ""}, Case{"   ", 0, "GroupNameEmptyMessage", "   "},
                          Case{"My Home", 0, "groupNameCannotUseSystemGrp", ""},
                          Case{QString::fromUtf8("我的家"), 0, "groupNameCannotUseSystemGrp", ""},
                          Case{"a/b", 0, "specialSymbols", "a/b"}, Case{"Conservatory", 13204, nullptr, "Conservatory"},
                          Case{"Living", 13205, nullptr, "Living"}}) {
        SCOPED_TRACE(c.name.toStdString());
        type(entry->textField(), c.name);
        Button* sure = nullptr;
        for (const BarButtonItem& item : entry->navigationItem()->rightBarButtonItems())
            if (auto* button = qobject_cast<Button*>(item.customView))
                sure = button;
        tap(sure);
        ASSERT_TRUE(waitFor([&] { return XUIAlertView::getAlertOnshow() != nullptr; }, kWaitMs));
        XUIAlertView* shown = XUIAlertView::getAlertOnshow();
        if (c.tag)
            EXPECT_EQ(shown->tag(), c.tag);
        else
            EXPECT_EQ(shown->message(), homeroad::text(c.message));
        answerAlert();
        EXPECT_EQ(entry->textField()->text(), c.fieldAfter);
        EXPECT_EQ(top<EditGroupViewController>(), entry);
    }
    NotificationRecorder reports{EditGroupViewController::kAddNewGroup};
    type(entry->textField(), "  Study  ");
    for (const BarButtonItem& item : entry->navigationItem()->rightBarButtonItems())
        if (auto* button = qobject_cast<Button*>(item.customView))
            tap(button);
    ASSERT_TRUE(waitFor([&] { return top<AtempBindViewController>() == form; }, kWaitMs));
    ASSERT_EQ(reports.count(EditGroupViewController::kAddNewGroup), 1);
    EXPECT_EQ(reports.seen().front().text(EditGroupViewController::kNewNameKey), "Study");
    EXPECT_EQ(form->groupDataAry(), (QStringList{"Living", "Study", homeroad::text("New AC group")}));
    EXPECT_EQ(form->selectRow(), 1);
}

TEST_F(SetupScreensTest, TheEntryOpenedForAUnitAvoidsTheManagersGroupNames)
{
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    auto* entry = new EditGroupViewController(homeroad::text("AddNewGroupTitle"));
    entry->setViewFlag(EditGroupViewController::kSetViewGroup);
    entry->view();  // as loaded, before it shows
    EXPECT_TRUE(entry->textField()->text().isEmpty());
    EXPECT_EQ(entry->textField()->placeholderText(), homeroad::text("groupName"));
    navigation()->pushViewController(entry, true);
    ASSERT_TRUE(waitFor([&] { return top<EditGroupViewController>() == entry; }, kWaitMs));
    // Shown, it takes the keys at once: the field is edited, with the hint of the rule.
    ASSERT_TRUE(waitFor([&] { return entry->textField()->isFirstResponder(); }, kWaitMs));
    EXPECT_TRUE(entry->textField()->text().isEmpty());
    EXPECT_EQ(entry->textField()->placeholderText(), homeroad::text("notMoreThan5Characters"));
    NotificationRecorder reports{EditGroupViewController::kAddNewGroup};
    for (const QString& name : {QString("Living"), QString("Hall")}) {
        type(entry->textField(), name);
        for (const BarButtonItem& item : entry->navigationItem()->rightBarButtonItems())
            if (auto* button = qobject_cast<Button*>(item.customView))
                tap(button);
        if (name == "Living") {
            XUIAlertView* exists = alertWithTag(13205);
            ASSERT_TRUE(exists);
            answerAlert();
        }
    }
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
    ASSERT_EQ(reports.count(EditGroupViewController::kAddNewGroup), 1);
    EXPECT_EQ(reports.seen().front().text(EditGroupViewController::kNewNameKey), "Hall");
}

TEST_F(SetupScreensTest, TheEntryTakesTheGroupNamesOwnSymbolsAndNamesAsWideAsFiveChineseCharacters)
{
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    struct Case {
        QString name;
        bool accepted;
        int tag;              // the refusal's catalogue alert, or
        const char* message;  // the message key of a plain one
    };
    const Case cases[] = {
        {"Hall [2]", true, 0, nullptr},
        {QString::fromUtf8("Hall？"), true, 0, nullptr},
        {"Kitchen", true, 0, nullptr},
        {"say \"hi\"", true, 0, nullptr},
        {chinese(5), true, 0, nullptr},
        {"back\\slash", false, 0, "specialSymbols"},
        {QString::fromUtf8("Hall€"), false, 0, "specialSymbols"},
        {QString::fromUtf8("Hall、2"), false, 0, "specialSymbols"},
        {chinese(6), false, 13204, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto* entry = new EditGroupViewController(QString());
        entry->setExistGroupNames({"Living"});
        navigation()->pushViewController(entry, true);
        ASSERT_TRUE(waitFor([&] { return top<EditGroupViewController>() == entry; }, kWaitMs));
        ASSERT_TRUE(UserInput::waitUntilReachable(entry->textField()));
        NotificationRecorder reports{EditGroupViewController::kAddNewGroup};
        type(entry->textField(), c.name);
        ASSERT_EQ(entry->textField()->text(), c.name);
        Button* sure = nullptr;
        for (const BarButtonItem& item : entry->navigationItem()->rightBarButtonItems())
            if (auto* button = qobject_cast<Button*>(item.customView))
                sure = button;
        ASSERT_TRUE(sure);
        tap(sure);
        if (c.accepted) {
            ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs))
                << (XUIAlertView::getAlertOnshow() ? XUIAlertView::getAlertOnshow()->message().toStdString() : "no alert");
            ASSERT_EQ(reports.count(EditGroupViewController::kAddNewGroup), 1);
            EXPECT_EQ(QString::fromStdString(reports.seen().front().text(EditGroupViewController::kNewNameKey)), c.name);
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return XUIAlertView::getAlertOnshow() != nullptr; }, kWaitMs));
        if (c.tag)
            EXPECT_EQ(XUIAlertView::getAlertOnshow()->tag(), c.tag);
        else
            EXPECT_EQ(XUIAlertView::getAlertOnshow()->message(), homeroad::text(c.message));
        answerAlert();
        EXPECT_EQ(reports.count(EditGroupViewController::kAddNewGroup), 0);
        EXPECT_EQ(top<EditGroupViewController>(), entry);
        backToMenu();
    }
}

// A room name is as long as it is wide on the field: five Chinese characters, about eight
// letters. The refusal says that rule, with its own numbers, in every language, and the
// names it speaks of pass while a wider one is refused.
TEST_F(SetupScreensTest, TheEntrysWidthRefusalSaysTheRuleItChecksInEveryLanguage)
{
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    // What the entry does with the name: the message of its refusal, or nothing when it passes.
    const auto enter = [&](const QString& name) -> std::optional<QString> {
        auto* entry = new EditGroupViewController(QString());
        entry->setExistGroupNames({"Living"});
        navigation()->pushViewController(entry, true);
        waitFor([&] { return top<EditGroupViewController>() == entry; }, kWaitMs);
        UserInput::waitUntilReachable(entry->textField());
        type(entry->textField(), name);
        for (const BarButtonItem& item : entry->navigationItem()->rightBarButtonItems())
            if (auto* button = qobject_cast<Button*>(item.customView))
                tap(button);
        waitFor([&] { return menuOnTop() != nullptr || XUIAlertView::getAlertOnshow() != nullptr; }, kWaitMs);
        XUIAlertView* shown = XUIAlertView::getAlertOnshow();
        if (!shown)
            return std::nullopt;
        const QString message = QString("%1: %2").arg(shown->tag()).arg(shown->message());
        answerAlert();
        backToMenu();
        return message;
    };
    for (const char* language : {"en", "es", "es-MX", "fr", "it", "ru", "zh-Hans"}) {
        SCOPED_TRACE(language);
        setLanguage(language);
        const std::optional<QString> refusal = enter("Guest room");
        ASSERT_TRUE(refusal);
        ASSERT_TRUE(refusal->startsWith("13204: ")) << refusal->toStdString();
        // The numbers the user reads: the letters and the Chinese characters that fit.
        QStringList numbers;
        static const QRegularExpression digits("[0-9]+");
        for (auto match = digits.globalMatch(*refusal); match.hasNext();)
            numbers << match.next().captured();
        numbers.removeFirst();  // the tag
        numbers.sort();
        EXPECT_EQ(numbers, (QStringList{"5", "8"})) << refusal->toStdString();
        EXPECT_FALSE(enter(chinese(5))) << "five Chinese characters";
        EXPECT_TRUE(enter(chinese(6))) << "six Chinese characters";
        for (const char* eightLetters : {"Bathroom", "Basement", "Playroom"})
            EXPECT_FALSE(enter(eightLetters)) << eightLetters;
        EXPECT_TRUE(enter("Kitchen area"));
    }
    setLanguage("en");
}

TEST_F(SetupScreensTest, ThePasswordScreenHasAnEmptyTitleAndItsNextButtonKeepsItsRoundEndsBelowTheField)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    WiFiPassViewController* screen = openPasswordScreen(list);
    ASSERT_TRUE(screen);
    settle();
    saveScreenshot(app->window(), "provisioning_password");
    // The bar names nothing: the network's name below says what the password is for.
    auto* title = qobject_cast<Label*>(screen->navigationItem()->titleView());
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->text().isEmpty());
    // Nothing stays drawn between the bar's buttons, once the push has ended (the Cancel
    // button's right end reaches into the title's frame, the bar's bottom line may touch it).
    const auto inkBetween = [&] { return DrawnScreen::inkPixels(UserInput::frameInWindow(title).adjusted(10, 2, -10, -2)); };
    EXPECT_TRUE(waitFor([&] { return inkBetween() == 0; }, kWaitMs)) << inkBetween();
    EXPECT_EQ(screen->titleLb()->text(), homeroad::text("wifiName").replace("%@", "HomeNet"));

    Button* next = screen->nextButton();
    EXPECT_EQ(View::frameOf(next), QRectF(55, 200, 200, 50));
    const QRectF field = UserInput::frameInWindow(screen->textField());
    const QRectF button = UserInput::frameInWindow(next);
    EXPECT_GT(button.top(), field.bottom());
    // Near each end of its top edge the button is drawn (its corners keep the picture's small
    // radius) rather than the background showing through a corner stretched to the button's width.
    for (const double x : {12.0, button.width() - 12}) {
        const QColor seen = DrawnScreen::colourAt(button.topLeft() + QPointF(x, 3));
        EXPECT_GT(seen.blue() - seen.red(), 60) << x << " " << seen.name().toStdString();
    }
}

// The home network's password and the new unit's name stand inside their white boxes, as on
// the platform's boxed fields, not against the boxes' left edges.
TEST_F(SetupScreensTest, ThePasswordsDotsAndTheNewUnitsNameStandInsideTheirBoxes)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    WiFiPassViewController* screen = openPasswordScreen(list);
    ASSERT_TRUE(screen);
    // How far in from the field's left edge its text is drawn.
    const auto textInset = [](QWidget* field) {
        const QRectF box = UserInput::frameInWindow(field);
        const QRect ink = DrawnScreen::inkBounds(box);
        return ink.isEmpty() ? -1.0 : ink.left() - box.left();
    };
    type(screen->textField(), provisioning::kPassword);
    UserInput::keyClick(Qt::Key_Return);
    ASSERT_FALSE(screen->textField()->isFirstResponder());
    EXPECT_GE(textInset(screen->textField()), 6);
    saveScreenshot(app->window(), "provisioning_password_inset");
    tap(screen->nextButton());
    ASSERT_TRUE(waitFor([&] { return top<AtempBindViewController>() != nullptr; }, kWaitMs));
    AtempBindViewController* form = top<AtempBindViewController>();
    settle();
    ASSERT_FALSE(form->nickNameField()->text().isEmpty());
    EXPECT_GE(textInset(form->nickNameField()), 6);
    saveScreenshot(app->window(), "provisioning_form_name_inset");
}

TEST_F(SetupScreensTest, EachUnitKindHasOneNameAndItsOwnPictureOnTheFormAndTheSettingsPage)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    settle();
    saveScreenshot(app->window(), "provisioning_form_kinds");
    // Row 0 makes a floor-standing unit, row 1 a wall-mounted one: the picture beside each
    // caption is drawn tall for the first, wide for the second.
    struct Row {
        int row;
        const char* formKey;
        const char* settingsKey;
        bool tall;
    };
    for (const Row& r : {Row{0, "lishiAircon", "lishiAircon2", true}, Row{1, "guashiAircon", "guashiAircon2", false}}) {
        SCOPED_TRACE(r.formKey);
        TableViewCell* cell = form->tableView()->cellForRowAtIndexPath({1, r.row});
        ASSERT_TRUE(cell && UserInput::isReachable(cell));
        EXPECT_EQ(cell->textLabel()->text().trimmed(), homeroad::text(r.formKey));
        auto* icon = cell->findChild<ImageView*>("typeIcon");
        ASSERT_TRUE(icon);
        const QRect drawn = DrawnScreen::inkBounds(UserInput::frameInWindow(icon));
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_EQ(drawn.height() > drawn.width(), r.tall) << drawn.width() << "x" << drawn.height();
        // The settings page calls the kind by the same name in every language.
        for (const std::string& language : interfaceLanguages()) {
            setLanguage(language);
            EXPECT_EQ(homeroad::text(r.settingsKey), homeroad::text(r.formKey)) << language;
        }
        setLanguage("en");
    }
}

// The country picker names each country by its English title; only the country of the
// interface language shows its own (the subtree's local title), and the Chinese interface the
// Chinese titles.
TEST_F(SetupScreensTest, TheCountryPickerKeepsTheEnglishTitlesOfTheOtherCountriesInEveryLanguage)
{
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    struct Case {
        const char* language;
        QStringList shown;
    };
    const Case cases[] = {
        {"en", {"China", "France", "Italy", "Russia", "Spain"}},
        {"es-MX", {"China", "France", "Italy", "Russia", "Spain"}},
        {"fr", {"China", "France", "Italy", "Russia", "Spain"}},
        {"it", {"China", "France", "Italia", "Russia", "Spain"}},
        {"es", {"China", "France", "Italy", "Russia", QString::fromUtf8("España")}},
        {"ru", {"China", "France", "Italy", QString::fromUtf8("Россия"), "Spain"}},
        {"zh-Hans", {QString::fromUtf8("中国"), QString::fromUtf8("法国"), QString::fromUtf8("意大利"),
                     QString::fromUtf8("俄罗斯"), QString::fromUtf8("西班牙")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        auto* picker = new provinceViewController(app->waitOverlay());
        showOverMenu(picker);
        QStringList rows;
        for (int row = 0; row < picker->tableView()->numberOfRowsInSection(0); ++row)
            if (TableViewCell* cell = picker->tableView()->cellForRowAtIndexPath({0, row}))
                rows << cell->textLabel()->text().trimmed();
        EXPECT_EQ(rows, c.shown) << rows.join('|').toStdString();
        saveScreenshot(app->window(), QString("setup_country_picker_%1").arg(c.language));
        backToMenu();
    }
    setLanguage("en");
}

TEST_F(SetupScreensTest, TheCloudModePickerChangesTheFocusedUnitsCityAndReturnsToTheMenu)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        const std::string cityBefore = devices.unitsOf(kAccount).front().city;
        devices.setRefuseCityChange(refused);
        launchApp(true);
        ASSERT_TRUE(logInToMenu(kAccount, kPassword));
        standin.clearRequests();
        navigation()->pushViewController(app->menuScreens().cloudCityPicker(), true);
        pickInBeijing(refused ? "101010200" : "101010300");
        ASSERT_TRUE(waitFor([&] { return !requestsTo("device/change_city").empty(); }));
        const auto change = requestsTo("device/change_city").front();
        EXPECT_EQ(change.field("mac"), homeroad::kHome.front().mac);
        EXPECT_EQ(change.field("province"), "");
        EXPECT_EQ(change.field("city"), refused ? "101010200" : "101010300");
        ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
        EXPECT_EQ(navigation()->viewControllers().size(), 2u);
        EXPECT_EQ(devices.unitsOf(kAccount).front().city, refused ? cityBefore : std::string("101010300"));
        if (refused) {
            EXPECT_TRUE(alertWithTag(AppDelegate::kFailureAlertTag));
        }
        closeApp();
    }
}

TEST_F(SetupScreensTest, TheUnitModePickerChangesTheUnitsPlaceBehindTheOverlay)
{
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    std::shared_ptr<Aircon> unit = manager()->getSelectedDevice();
    ASSERT_TRUE(unit);
    auto* provinces = new provinceViewController(app->waitOverlay());
    provinces->setSetting(true);
    provinces->setPAircon(unit);
    navigation()->pushViewController(provinces, true);
    ASSERT_TRUE(waitFor([&] { return top<provinceViewController>() == provinces; }, kWaitMs));
    tapCell(provinces->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(waitFor([&] { return top<AirCityViewController>() != nullptr; }, kWaitMs));
    tapCell(rowWithText(top<AirCityViewController>()->tableView(), place("10101")));
    ASSERT_TRUE(waitFor([&] { return top<AirCityViewController>()->nodes().size() == 3; }, kWaitMs));
    tapCell(rowWithText(top<AirCityViewController>()->tableView(), place("101010200")));
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
    EXPECT_EQ(unit->cityID(), "101010200");
    EXPECT_EQ(devices.unitsOf(kAccount).front().city, "101010200");
    EXPECT_TRUE(overlayGone());
}

TEST_F(SetupScreensTest, AWifiPasswordOverThirtyTwoBytesIsRefusedBeforeTheForm)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->tableView()->numberOfRowsInSection(0) > 0; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return !list->searchingAlert() || !list->searchingAlert()->visible(); }, kWaitMs));
    tapCell(list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(waitFor([&] { return top<WiFiPassViewController>() != nullptr; }, kWaitMs));
    WiFiPassViewController* passwordScreen = top<WiFiPassViewController>();
    type(passwordScreen->textField(), QString::fromUtf8("密码密码密码密码密码密码"));  // 36 bytes
    tap(passwordScreen->nextButton());
    XUIAlertView* tooLong = alertWithTag(WiFiPassViewController::kPasswordTooLongTag);
    ASSERT_TRUE(tooLong);
    answerAlert();
    EXPECT_EQ(top<WiFiPassViewController>(), passwordScreen);
    EXPECT_EQ(module->configMessages(), 0);
}

// The network list's hint and the password screen's captions, grey as the rest of the setup
// screens, read on the page they stand on; the password caption keeps its size in every
// language ("Mot de passe").
TEST_F(SetupScreensTest, TheNetworkListAndThePasswordScreenReadInEveryLanguage)
{
    startModule();
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    const auto readable = [](const Label* label) {
        ASSERT_TRUE(label);
        const QColor page = DrawnScreen::backgroundColour(UserInput::frameInWindow(label));
        EXPECT_GE(DrawnScreen::contrastRatio(label->textColor(), page), 4.5)
            << label->objectName().toStdString() << " " << label->textColor().name().toStdString() << " on "
            << page.name().toStdString();
    };
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        auto* list = static_cast<findWifiViewController*>(app->menuScreens().networkList(0));
        showOverMenu(list);
        ASSERT_TRUE(waitFor([&] { return list->tableView()->numberOfRowsInSection(0) == 3; }, kWaitMs));
        ASSERT_TRUE(waitFor([&] { return !list->searchingAlert() || !list->searchingAlert()->visible(); }, kWaitMs));
        readable(list->view()->findChild<Label*>("networkHeader"));
        backToMenu();
        auto* screen = new WiFiPassViewController(app->waitOverlay(), APInfo("HomeNet", -40));
        showOverMenu(screen);
        readable(screen->titleLb());
        const Label* caption = screen->view()->findChild<Label*>("passwordLabel");
        readable(caption);
        EXPECT_DOUBLE_EQ(caption->fittedFont(caption->width()).pointSizeF(), caption->font().pointSizeF());
        EXPECT_GE(UserInput::frameInWindow(screen->textField()).left(), UserInput::frameInWindow(caption).right());
        if (language == "fr")
            saveScreenshot(app->window(), "provisioning_password_fr");
        backToMenu();
    }
    setLanguage("en");
}

// The new-unit form's rows stand clear of the window's edges, with the page showing beside them,
// and each type icon stands inside its row rather than on its rounded end.
TEST_F(SetupScreensTest, TheFormsRowsStandClearOfTheWindowsEdges)
{
    startModule();
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    static const _conf_info_ conf{};
    auto* form = new AtempBindViewController(app->waitOverlay(), APInfo("HomeNet", -40), &conf);
    form->setAtemBindForZacOrPur(0);
    showOverMenu(form);
    const QRectF window = UserInput::frameInWindow(app->window());
    for (const IndexPath& at : {IndexPath{0, 0}, IndexPath{1, 0}, IndexPath{1, 5}, IndexPath{2, 0}}) {
        SCOPED_TRACE(std::to_string(at.section) + "/" + std::to_string(at.row));
        TableViewCell* row = form->tableView()->cellForRowAtIndexPath(at);
        ASSERT_TRUE(row);
        const QRectF frame = UserInput::frameInWindow(row);
        EXPECT_GE(frame.left() - window.left(), 8);
        EXPECT_GE(window.right() - frame.right(), 8);
        const QColor beside = DrawnScreen::colourAt({window.left() + 4, frame.center().y()});
        EXPECT_GE(DrawnScreen::contrastRatio(QColor(200, 200, 200), beside), 4.5) << beside.name().toStdString();
        if (auto* icon = row->findChild<QWidget*>("typeIcon")) {
            EXPECT_GE(UserInput::frameInWindow(icon).left() - frame.left(), 3);
        }
    }
    saveScreenshot(app->window(), "provisioning_form_margins");
}

TEST_F(SetupScreensTest, EverySetupScreenFitsItsTextsInAllLanguages)
{
    startModule();
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    const auto takeDown = [&] { backToMenu(); };
    const auto show = [&](ViewController* screen) { return showOverMenu(screen); };
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            auto* list = static_cast<findWifiViewController*>(app->menuScreens().networkList(0));
            QWidget* root = show(list);
            waitFor([&] { return list->tableView()->numberOfRowsInSection(0) == 3; }, kWaitMs);
            waitFor([&] { return !list->searchingAlert() || !list->searchingAlert()->visible(); }, kWaitMs);
            return root;
        },
        takeDown, "textfit_setup_network_list"));
    const APInfo home("HomeNet", -40);
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(new WiFiPassViewController(app->waitOverlay(), home)); }, takeDown,
                                       "textfit_setup_password"));
    static const _conf_info_ conf{};
    for (int kind : {0, 1, 2})
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* form = new AtempBindViewController(app->waitOverlay(), home, &conf);
                form->setAtemBindForZacOrPur(kind);
                QWidget* root = show(form);
                // The group list opened where it is in sight without swiping (the purifier's and
                // the desktop unit's shorter forms), so its entries are checked too.
                TableViewCell* groupRow = form->tableView()->cellForRowAtIndexPath({3, 0});
                if (groupRow && UserInput::isReachable(groupRow))
                    UserInput::tap(groupRow);
                settle();
                return root;
            },
            takeDown, QString("textfit_setup_form_%1").arg(kind)))
            << kind;
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(new EditGroupViewController(QString())); }, takeDown,
                                       "textfit_setup_group_name"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(new provinceViewController(app->waitOverlay())); }, takeDown,
                                       "textfit_setup_provinces"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            return show(new cityViewController(app->waitOverlay(), QString(), {CityTable::nodesForCountry().front()}));
        },
        takeDown, "textfit_setup_cities"));
}

// The password screen is there to type the password: as it shows, the keys go to its field,
// with no tap into it, and what was typed reaches the form.
TEST_F(SetupScreensTest, ThePasswordScreenTakesTheKeysAsItShows)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    WiFiPassViewController* screen = openPasswordScreen(list);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(UserInput::waitUntilReachable(screen->textField()));
    settle();
    UserInput::typeText(provisioning::kPassword);
    EXPECT_EQ(screen->textField()->text(), provisioning::kPassword);
    UserInput::keyClick(Qt::Key_Return);
    // Typed, the field shows its dots.
    EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(screen->textField())), 20);
    tap(screen->nextButton());
    ASSERT_TRUE(waitFor([&] { return top<AtempBindViewController>() != nullptr; }, kWaitMs));
    EXPECT_STREQ(screen->conf().ap_pass, provisioning::kPassword);
    // Back from the form, the keys go to the field again.
    tap(top<AtempBindViewController>()->navigationItem()->leftBarButtonItems().back().customView);
    ASSERT_TRUE(waitFor([&] { return top<WiFiPassViewController>() == screen; }, kWaitMs));
    ASSERT_TRUE(UserInput::waitUntilReachable(screen->textField()));
    settle();
    UserInput::typeText("9");
    EXPECT_EQ(screen->textField()->text(), QString(provisioning::kPassword) + "9");
}

// The password's caption ends clear of the box it names, a letter's width away, in every language
// ("Contraseña").
TEST_F(SetupScreensTest, ThePasswordCaptionEndsClearOfItsBoxInEveryLanguage)
{
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        auto* screen = new WiFiPassViewController(app->waitOverlay(), APInfo("HomeNet", -40));
        showOverMenu(screen);
        const Label* caption = screen->view()->findChild<Label*>("passwordLabel");
        const QWidget* box = screen->view()->findChild<QWidget*>("passwordView");
        ASSERT_TRUE(caption && box);
        const QRectF boxFrame = UserInput::frameInWindow(box);
        // The caption's letters, read from the screen left of the box.
        const QRectF captionFrame = UserInput::frameInWindow(caption);
        const QRect letters = DrawnScreen::inkBounds(QRectF(captionFrame.left(), captionFrame.top(),
                                                            boxFrame.left() - captionFrame.left(), captionFrame.height()));
        ASSERT_FALSE(letters.isEmpty());
        EXPECT_GE(boxFrame.left() - (letters.right() + 1), 10) << caption->text().toStdString();
        if (language == "es")
            saveScreenshot(app->window(), "provisioning_password_es");
        backToMenu();
    }
    setLanguage("en");
}

// The form shows all its rows as it opens: the last one, the group, stands whole above the Next
// button with the chosen group drawn in it, in each kind's form, and a tap opens its list in
// sight, with no drag.
TEST_F(SetupScreensTest, TheFormsGroupRowStandsAboveNextAndItsListOpensInSight)
{
    startModule();
    launchApp(true);
    ASSERT_TRUE(logInToMenu(kAccount, kPassword));
    static const _conf_info_ conf{};
    for (const int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        auto* form = new AtempBindViewController(app->waitOverlay(), APInfo("HomeNet", -40), &conf);
        form->setAtemBindForZacOrPur(kind);
        showOverMenu(form);
        settle();
        TableView* table = form->tableView();
        TableViewCell* groupRow = table->cellForRowAtIndexPath({3, 0});
        ASSERT_TRUE(groupRow);
        const QRectF row = UserInput::frameInWindow(groupRow);
        EXPECT_TRUE(UserInput::frameInWindow(table).contains(row));
        EXPECT_LE(row.bottom(), UserInput::frameInWindow(form->nextButton()).top());
        EXPECT_TRUE(UserInput::isReachable(groupRow));
        auto* chosen = groupRow->findChild<Label*>("groupLabel");
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->text(), "Living");
        EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(chosen)), 20);
        if (kind == 0)
            saveScreenshot(app->window(), "provisioning_form_group_row");
        if (!UserInput::isReachable(groupRow)) {
            backToMenu();
            continue;
        }
        UserInput::tap(groupRow);
        ASSERT_EQ(table->numberOfRowsInSection(3), 3);
        for (int entry = 1; entry < 3; ++entry) {
            EXPECT_TRUE(UserInput::waitUntilReachable(table->cellForRowAtIndexPath({3, entry}))) << entry;
        }
        if (kind == 0)
            saveScreenshot(app->window(), "provisioning_form_group_list");
        backToMenu();
    }
}

// Next puts the new unit in the group the user picked from the list, also when the picked entry
// lies so far down the open list that the group's own row has scrolled out of sight.
TEST_F(SetupScreensTest, NextBindsTheUnitInTheGroupPickedFarDownTheList)
{
    startModule();
    findWifiViewController* list = openNetworkList();
    ASSERT_TRUE(list);
    AtempBindViewController* form = openForm(list);
    ASSERT_TRUE(form);
    TableView* table = form->tableView();
    tapCell(table->cellForRowAtIndexPath({3, 0}));  // opens the list
    ASSERT_TRUE(waitFor([&] { return table->numberOfRowsInSection(3) == 3; }, kWaitMs));
    // The list is long enough once, with its end in sight, the group's row lies well beyond what
    // the form shows (and the rows the table keeps ready around it).
    const auto longEnough = [&] {
        const int last = table->numberOfRowsInSection(3) - 1;
        return table->rectForRowAtIndexPath({3, last}).bottom() - table->rectForRowAtIndexPath({3, 0}).bottom() >
               1.5 * UserInput::frameInWindow(table).height() + table->rectForRowAtIndexPath({3, last}).height();
    };
    // New groups, each named from the list's last entry, until it is.
    for (int added = 1; added <= 20 && !longEnough(); ++added) {
        SCOPED_TRACE(added);
        ASSERT_NO_FATAL_FAILURE(tapListRow(table, {3, table->numberOfRowsInSection(3) - 1}));
        ASSERT_TRUE(waitFor([&] { return top<EditGroupViewController>() != nullptr; }, kWaitMs));
        EditGroupViewController* entry = top<EditGroupViewController>();
        ASSERT_TRUE(UserInput::waitUntilReachable(entry->textField()));
        type(entry->textField(), QString("Room %1").arg(added));
        tap(rightButton(entry));
        ASSERT_TRUE(waitFor([&] { return top<AtempBindViewController>() == form; }, kWaitMs));
    }
    ASSERT_TRUE(longEnough());
    // The user swipes down to the list's end and picks an entry there that is not the chosen one.
    const QRectF frame = UserInput::frameInWindow(table);
    for (int swipe = 0; swipe < 6; ++swipe) {
        const double before = table->contentOffset().y();
        UserInput::drag({frame.center().x(), frame.bottom() - 20}, {frame.center().x(), frame.top() + 40});
        settle();
        if (table->contentOffset().y() == before)
            break;
    }
    const QStringList groups = form->groupDataAry();
    const int picked = int(groups.size()) - 3;
    ASSERT_NE(picked, form->selectRow());
    ASSERT_TRUE(UserInput::isReachable(table->cellForRowAtIndexPath({3, picked + 1})));
    // The group's row is away: the table holds no cell for it.
    for (TableViewCell* held : table->visibleCells())
        ASSERT_NE(held->objectName(), "groupRow");
    ASSERT_NO_FATAL_FAILURE(tapListRow(table, {3, picked + 1}));
    EXPECT_EQ(form->selectRow(), picked);
    tap(form->nextButton());
    ASSERT_TRUE(waitFor([&] { return !requestsTo("device/dev_bind").empty(); }));
    const auto bind = requestsTo("device/dev_bind").front();
    std::string boundGroup = "<none>";
    for (const auto& field : bind.fields)
        if (field.name == "class")
            boundGroup = field.child("name");
    EXPECT_EQ(boundGroup, groups[picked].toStdString());
    ASSERT_TRUE(waitFor([&] { return menuOnTop() && navigation()->viewControllers().size() == 2; }));
}
