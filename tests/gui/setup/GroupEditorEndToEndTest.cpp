// The group editor as the control screens open it, driven as a user drives it in the whole
// app after a server login: a group made from the add-group page, renamed, filled, emptied and
// deleted, its refusals, and the default group that cannot be renamed, deleted or left; checked
// on the screen, in the unit manager and in what reaches the cloud stand-in.
#include "HomeRoadFixture.h"

#include "DrawnScreen.h"

#include "AirAddGroupViewController.h"
#include "AirConditionerEditorViewController.h"
#include "AirConditionerRenameViewController.h"
#include "AttempMatchViewController.h"
#include "EditGroupViewController.h"

#include "attemperation/addGroupViewController.h"
#include "attemperation/groupMng/attemperationMainViewController.h"
#include "shell/XUIAlertView.h"

#include "kit/AlertView.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "shell/commonPagecontrol.h"

#include "basic/Aircon.h"
#include "basic/AirconMng.h"
#include "network/User.h"

#include <QLineEdit>

#include <functional>
#include <tuple>

using homeroad::text;

class GroupEditorTest : public HomeRoadTest {
protected:
    // Two units in "Living", one in the default group.
    attemperationMainViewController* logInToControl()
    {
        launchApp(true);
        mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
        if (!menu)
            return nullptr;
        auto* screen = qobject_cast<attemperationMainViewController*>(menu->selectedViewController());
        waitFor([&] { return screen && screen->isIndicatorHidden(); });
        standin.clearRequests();
        return screen;
    }
    static void swipeLeft(attemperationMainViewController* screen)
    {
        ASSERT_TRUE(UserInput::waitUntilReachable(screen->pageController()->parentWidget()));
        UserInput::drag(UserInput::pointIn(screen->view(), {270, 150}), UserInput::pointIn(screen->view(), {50, 160}));
    }
    // From the control tab's add-group page, as a user gets there.
    AttempMatchViewController* openFromAddGroupPage(attemperationMainViewController* screen)
    {
        for (int page = 0; page < 4 && screen->currentViewType() != attemperationMainViewController::kAddGroupView; ++page) {
            const int before = screen->currentPageIndex();
            swipeLeft(screen);
            waitFor([&] { return screen->currentPageIndex() != before && screen->isIndicatorHidden(); }, kWaitMs);
        }
        if (screen->currentViewType() != attemperationMainViewController::kAddGroupView)
            return nullptr;
        auto* add = screen->addGroupPage()->view()->findChild<Button*>("addGroupBtn");
        if (!add || !UserInput::waitUntilReachable(add))
            return nullptr;
        UserInput::tap(add);
        waitFor([&] { return top<AttempMatchViewController>() != nullptr; }, kWaitMs);
        return top<AttempMatchViewController>();
    }
    int rowOf(AttempMatchViewController* editor, const char* mac) const
    {
        TableView* table = editor->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            if (editor->rowTexts().at(row).startsWith(nameOf(mac) + "("))
                return row;
        return -1;
    }
    QString nameOf(const char* mac) const
    {
        for (const BoundUnit& unit : home())
            if (std::string(unit.mac) == mac)
                return unit.name;
        return {};
    }
    static bool ticked(AttempMatchViewController* editor, int row)
    {
        TableViewCell* cell = editor->tableView()->cellForRowAtIndexPath({0, row});
        return cell && cell->contentView()->findChild<ImageView*>("tickOn");
    }
    void tapRowOf(AttempMatchViewController* editor, const char* mac)
    {
        const int row = rowOf(editor, mac);
        ASSERT_GE(row, 0);
        tapRow(editor->tableView(), {0, row});
    }
    // Types into the name field, then ends the editing with the return key or with a tap
    // beside the field (on the cover that lies over the screen while the field is edited).
    void typeName(AttempMatchViewController* editor, const QString& name, bool confirm)
    {
        ASSERT_TRUE(overlayGone());
        type(editor->textField(), name);
        if (confirm) {
            UserInput::keyClick(Qt::Key_Return);
        } else {
            ASSERT_TRUE(editor->touchBtn() && UserInput::isReachable(editor->touchBtn()));
            UserInput::tap(UserInput::pointIn(editor->view(), {160, 300}));
        }
        settle();
    }
    void dismiss(AlertView* alert, int index = 0)
    {
        ASSERT_TRUE(alert);
        press(alert, index);
        ASSERT_TRUE(waitFor([&] { return AlertView::visibleAlerts().empty(); }, kWaitMs));
    }
    std::string managerUnitGroup(const char* mac) const
    {
        for (const auto& group : manager()->airconArr())
            for (const auto& unit : group)
                if (unit->WiFiMac() == mac)
                    return unit->GroupName().value_or(std::string());
        return {};
    }
    size_t groupRequests() const
    {
        size_t count = 0;
        for (const char* path : {"device/change_class", "device/change_classname", "device/del_class"})
            count += requestsTo(path).size();
        return count;
    }
};

TEST_F(GroupEditorTest, AGroupIsMadeFromTheAddGroupPageThenRenamedFilledEmptiedAndDeleted)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    AttempMatchViewController* editor = openFromAddGroupPage(screen);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->bCreateGrp());
    EXPECT_TRUE(editor->delBtn()->isHidden());
    ASSERT_EQ(editor->rowTexts().size(), 3);
    EXPECT_TRUE(editor->rowTexts().contains("Kitchen(Living)"));
    EXPECT_TRUE(editor->rowTexts().contains("Bedroom(" + text("My Home") + ")"));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(ticked(editor, row));

    // Refusals: a double quote on the return key, a name too long on a tap; nothing is sent.
    typeName(editor, "Den\"", true);
    dismiss(alertWithMessage(text("specialSymbols")));
    typeName(editor, "Elevenchars", false);
    // The refusal says the rule it checks: ten plain characters, five Chinese ones.
    AlertView* tooLong = alertWithMessage(text("GroupNameOutOfRangMessage"));
    ASSERT_TRUE(tooLong);
    EXPECT_TRUE(tooLong->message().contains("10")) << tooLong->message().toStdString();
    EXPECT_TRUE(tooLong->message().contains("5")) << tooLong->message().toStdString();
    dismiss(tooLong);
    tapRowOf(editor, "A0B1C2D3E403");
    dismiss(alertWithMessage(text("GroupNameOutOfRangMessage")));
    // The name of a group that exists: refused when the editing ends and on a tap (alert 13321).
    typeName(editor, "Living", false);
    dismiss(alertWithMessage(text("ExistTheSameGroupMessage")));
    tapRowOf(editor, "A0B1C2D3E403");
    XUIAlertView* exists = XUIAlertView::getAlertOnshow();
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->tag(), 13321);
    dismiss(exists);
    drainMainQueue();
    EXPECT_EQ(groupRequests(), 0u);

    // A typed name and a tapped unit make the group, which becomes current.
    typeName(editor, "Den", false);
    tapRowOf(editor, "A0B1C2D3E403");
    ASSERT_TRUE(waitFor([&] { return !editor->bCreateGrp(); }));
    ASSERT_TRUE(overlayGone());
    ASSERT_EQ(requestsTo("device/change_class").size(), 1u);
    EXPECT_EQ(requestsTo("device/change_class").front().field("mac"), "A0B1C2D3E403");
    EXPECT_EQ(editor->groupName(), "Den");
    EXPECT_EQ(manager()->getCurrentGroupName(), std::optional<std::string>("Den"));
    EXPECT_TRUE(ticked(editor, rowOf(editor, "A0B1C2D3E403")));
    EXPECT_TRUE(editor->delBtn()->isHidden());

    // The return key renames it.
    typeName(editor, "Study", true);
    AlertView* renamed = alertWithMessage(text("modeGroupNameSuccess"));
    ASSERT_TRUE(renamed);
    ASSERT_EQ(requestsTo("device/change_classname").size(), 1u);
    std::string sentName;
    const auto renames = requestsTo("device/change_classname");  // the loop reads into it
    for (const auto& field : renames.front().fields)
        if (field.name == "class")
            sentName = field.child("name");
    EXPECT_EQ(sentName, "Study");
    dismiss(renamed);
    EXPECT_EQ(editor->groupName(), "Study");
    // The field keeps the new name: the next unit tapped joins this group, not one by the old name.
    EXPECT_EQ(editor->textField()->text(), "Study");
    EXPECT_FALSE(editor->delBtn()->isHidden());
    EXPECT_EQ(manager()->getCurrentGroupName(), std::optional<std::string>("Study"));

    // Another unit joins; a ticked one leaves for the default group.
    tapRowOf(editor, "A0B1C2D3E401");
    ASSERT_TRUE(waitFor([&] { return ticked(editor, rowOf(editor, "A0B1C2D3E401")); }));
    tapRowOf(editor, "A0B1C2D3E401");
    ASSERT_TRUE(waitFor([&] { return requestsTo("device/change_class").size() == 3u; }));
    ASSERT_TRUE(overlayGone());
    EXPECT_FALSE(ticked(editor, rowOf(editor, "A0B1C2D3E401")));
    EXPECT_EQ(managerUnitGroup("A0B1C2D3E401"), "My Home");

    // The group's last unit asks, then deletes the group and the screen closes.
    tapRowOf(editor, "A0B1C2D3E403");
    AlertView* last = alertWithMessage(text("makeSureDeleteOneAriconGroup"));
    ASSERT_TRUE(last);
    press(last, 1);
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
    ASSERT_EQ(requestsTo("device/del_class").size(), 1u);
    EXPECT_LT(manager()->getGroupIndexByGroupName("Study"), 0);

    // Back on the control screen, the pager holds the manager's groups and the add page.
    ASSERT_TRUE(waitFor([&] {
        return screen->pageController()->dotPictures().size() == int(manager()->airconArr().size()) + 1;
    }, kWaitMs));
}

TEST_F(GroupEditorTest, TheEditorOfTheCurrentGroupDeletesItAndTheDefaultGroupStaysAsItIs)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    ASSERT_GE(manager()->getGroupIndexByGroupName("Living"), 0);
    manager()->setCurrentGroupIndex(manager()->getGroupIndexByGroupName("Living"));

    // Without a session the delete asks nothing of the cloud.
    navigation()->pushViewController(app->menuScreens().groupEditor(), true);
    ASSERT_TRUE(waitFor([&] { return top<AttempMatchViewController>() != nullptr; }, kWaitMs));
    AttempMatchViewController* editor = top<AttempMatchViewController>();
    EXPECT_EQ(editor->groupName(), "Living");
    EXPECT_EQ(editor->textField()->text(), "Living");
    ASSERT_TRUE(UserInput::waitUntilReachable(editor->delBtn()));
    const std::string session = User::getLoginUser()->session();
    User::getLoginUser()->setSession("");
    tap(editor->delBtn());
    AlertView* ask = alertWithMessage(text("makeSureDeleteGroup"));
    ASSERT_TRUE(ask);
    press(ask, 1);
    dismiss(alertWithMessage(text("cannotConnect")));
    tapRowOf(editor, "A0B1C2D3E403");
    dismiss(alertWithMessage(text("CantModifyWhenNoConnectMessage")));
    User::getLoginUser()->setSession(session);
    drainMainQueue();
    EXPECT_EQ(groupRequests(), 0u);

    tap(editor->delBtn());
    ask = alertWithMessage(text("makeSureDeleteGroup"));
    ASSERT_TRUE(ask);
    press(ask, 1);
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }));
    ASSERT_EQ(requestsTo("device/del_class").size(), 1u);
    EXPECT_LT(manager()->getGroupIndexByGroupName("Living"), 0);

    // The default group, now current: shown localised, not editable, no delete, no leaving.
    ASSERT_EQ(manager()->getCurrentGroupName(), std::optional<std::string>("My Home"));
    navigation()->pushViewController(app->menuScreens().groupEditor(), true);
    ASSERT_TRUE(waitFor([&] { return top<AttempMatchViewController>() != nullptr; }, kWaitMs));
    editor = top<AttempMatchViewController>();
    EXPECT_EQ(editor->textField()->text(), text("My Home"));
    EXPECT_TRUE(editor->delBtn()->isHidden());
    tap(editor->textField());
    EXPECT_FALSE(editor->touchBtn() && editor->touchBtn()->isVisible());
    tapRowOf(editor, "A0B1C2D3E401");
    dismiss(alertWithMessage(text("cannotMoveOutGroup")));
    drainMainQueue();
    EXPECT_EQ(groupRequests(), 1u);
}

TEST_F(GroupEditorTest, TheNewGroupsCaptionAndHintAreReadable)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    for (int page = 0; page < 4 && screen->currentViewType() != attemperationMainViewController::kAddGroupView; ++page) {
        const int before = screen->currentPageIndex();
        swipeLeft(screen);
        waitFor([&] { return screen->currentPageIndex() != before && screen->isIndicatorHidden(); }, kWaitMs);
    }
    ASSERT_EQ(screen->currentViewType(), attemperationMainViewController::kAddGroupView);

    AttempMatchViewController* editor = openFromAddGroupPage(screen);
    ASSERT_TRUE(editor);
    settle();
    // The caption stands out from the screen it is drawn on; the empty field shows its hint.
    auto* caption = editor->view()->findChild<Label*>("nameLabel");
    ASSERT_TRUE(caption);
    EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(caption)), 20);
    EXPECT_TRUE(editor->textField()->text().isEmpty());
    EXPECT_EQ(editor->textField()->placeholderText(), text("notMoreThan5Characters"));
    saveScreenshot(app->window(), "group_editor_create");
    EXPECT_TRUE(textFitsInAllLanguages([&] { return showOverMenu(app->menuScreens().newGroupEditor()); },
                                       [&] { backToMenu(); }, "textfit_setup_new_group_editor"));
}

TEST_F(GroupEditorTest, TheUnitScreensFitTheirTextsInAllLanguages)
{
    ASSERT_TRUE(logInToControl());
    const auto takeDown = [&] { backToMenu(); };
    const auto show = [&](ViewController* screen) { return showOverMenu(screen); };
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(app->menuScreens().groupEditor()); }, takeDown,
                                       "textfit_setup_group_editor"));
    EXPECT_TRUE(textFitsInAllLanguages([&] { return show(app->menuScreens().airConditionerManage()); }, takeDown,
                                       "textfit_setup_unit_list"));
    for (const BoundUnit& bound : {home().at(1), home().at(2)}) {
        std::shared_ptr<Aircon> unit;
        for (const auto& group : manager()->airconArr())
            for (const auto& member : group)
                if (member->WiFiMac() == bound.mac)
                    unit = member;
        ASSERT_TRUE(unit);
        EXPECT_TRUE(textFitsInAllLanguages(
            [&] {
                auto* page = new AirConditionerEditorViewController(app->waitOverlay());
                page->setAirConditioner(unit);
                return show(page);
            },
            takeDown, QString("textfit_setup_unit_page_%1").arg(bound.mac)));
    }
    const std::shared_ptr<Aircon> first = manager()->airconArr().front().front();
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            auto* rename = new AirConditionerRenameViewController(app->waitOverlay());
            rename->setAirConditioner(first);
            return show(rename);
        },
        takeDown, "textfit_setup_unit_rename"));
    EXPECT_TRUE(textFitsInAllLanguages(
        [&] {
            auto* choice = new AirAddGroupViewController(app->waitOverlay());
            choice->setAir(first);
            return show(choice);
        },
        takeDown, "textfit_setup_group_choice"));
}

// The unit and group screens are dark from edge to edge: no white gutter beside the list and no
// white band above it, so the screens' grey texts (200/255) read wherever they stand.
TEST_F(GroupEditorTest, TheUnitScreensAreDarkFromEdgeToEdge)
{
    ASSERT_TRUE(logInToControl());
    const std::shared_ptr<Aircon> first = manager()->airconArr().front().front();
    const QColor grey(200, 200, 200);
    const std::vector<std::pair<const char*, std::function<ViewController*()>>> screens = {
        {"unit list", [&] { return app->menuScreens().airConditionerManage(); }},
        {"unit settings",
         [&] {
             auto* page = new AirConditionerEditorViewController(app->waitOverlay());
             page->setAirConditioner(first);
             return page;
         }},
        {"group choice",
         [&] {
             auto* choice = new AirAddGroupViewController(app->waitOverlay());
             choice->setAir(first);
             return choice;
         }},
        {"group editor", [&] { return app->menuScreens().groupEditor(); }},
        {"new group editor", [&] { return app->menuScreens().newGroupEditor(); }},
    };
    for (const auto& [name, make] : screens) {
        SCOPED_TRACE(name);
        ViewController* screen = make();
        showOverMenu(screen);
        const QRectF page = UserInput::frameInWindow(screen->view());
        for (const QPointF& point : {QPointF(page.left() + 4, page.center().y()), QPointF(page.right() - 4, page.center().y()),
                                     QPointF(page.center().x(), page.top() + 4), QPointF(page.left() + 4, page.top() + 4)}) {
            const QColor seen = DrawnScreen::colourAt(point);
            EXPECT_GE(DrawnScreen::contrastRatio(grey, seen), 4.5)
                << point.x() << "," << point.y() << " " << seen.name().toStdString();
        }
        saveScreenshot(app->window(), QString("setup_dark_page_%1").arg(QString(name).replace(' ', '_')));
        backToMenu();
    }
}

// The rename field and the room-name field are drawn on their dark backdrops, with no white box
// over part of them, and what they hold stands out from the backdrop.
TEST_F(GroupEditorTest, TheNameFieldsAreDrawnOnTheirBackdrops)
{
    ASSERT_TRUE(logInToControl());
    const std::shared_ptr<Aircon> first = manager()->airconArr().front().front();
    const std::vector<std::tuple<const char*, std::function<ViewController*()>, const char*, const char*>> screens = {
        {"rename",
         [&] {
             auto* rename = new AirConditionerRenameViewController(app->waitOverlay());
             rename->setAirConditioner(first);
             return rename;
         },
         "renameField", "textBackgroudView"},
        {"room name", [] { return new EditGroupViewController(QString("Den")); }, "groupNameField", "imgButton"},
    };
    for (const auto& [name, make, fieldName, backdropName] : screens) {
        SCOPED_TRACE(name);
        ViewController* screen = make();
        showOverMenu(screen);
        auto* field = screen->view()->findChild<QWidget*>(fieldName);
        auto* backdrop = screen->view()->findChild<QWidget*>(backdropName);
        ASSERT_TRUE(field && backdrop);
        const QRectF fieldArea = UserInput::frameInWindow(field);
        const QRectF backdropArea = UserInput::frameInWindow(backdrop);
        EXPECT_TRUE(backdropArea.contains(fieldArea));
        const QColor underField = DrawnScreen::backgroundColour(fieldArea);
        const QColor underBackdrop = DrawnScreen::backgroundColour(backdropArea);
        EXPECT_LT(std::abs(underField.lightness() - underBackdrop.lightness()), 30)
            << underField.name().toStdString() << " in a backdrop of " << underBackdrop.name().toStdString();
        EXPECT_TRUE(waitFor([&] { return DrawnScreen::inkPixels(fieldArea, 100) > 20; }, kWaitMs))
            << DrawnScreen::inkPixels(fieldArea, 30) << " ink pixels, " << qobject_cast<QLineEdit*>(field)->text().toStdString();
        saveScreenshot(app->window(), QString("setup_name_field_%1").arg(QString(name).replace(' ', '_')));
        backToMenu();
    }
}


// How the caret of the field being edited stands out from what it is drawn on: the contrast
// between what the caret's place shows as the caret blinks on and off (1 while nothing blinks).
static double caretContrast(QLineEdit* field)
{
    const QRectF caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    const QRect area = QRectF(UserInput::pointIn(field, caret.topLeft()), caret.size())
                           .toAlignedRect()
                           .adjusted(-1, 0, 1, 0);
    QImage first;
    double contrast = 1;
    (void)QTest::qWaitFor([&] {
        const QImage now = DrawnScreen::windowPicture().copy(area);
        if (first.isNull())
            first = now;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                contrast = std::max(contrast, DrawnScreen::contrastRatio(QColor(now.pixel(x, y)), QColor(first.pixel(x, y))));
        return contrast >= 3;
    }, homeroad::kRoadWaitMs);
    return contrast;
}

// The screens opened to type a name take the keys at once, with no tap into the field first,
// and the field shows where the typing goes: its caret stands out from the dark backdrop.
TEST_F(GroupEditorTest, TheScreensOpenedForTypingTakeTheKeysAtOnceAndShowTheirCaret)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    const std::shared_ptr<Aircon> first = manager()->airconArr().front().front();
    const std::vector<std::tuple<const char*, std::function<ViewController*()>>> screens = {
        {"new group", [&]() -> ViewController* { return openFromAddGroupPage(screen); }},
        {"rename",
         [&]() -> ViewController* {
             auto* rename = new AirConditionerRenameViewController(app->waitOverlay());
             rename->setAirConditioner(first);
             showOverMenu(rename);
             return rename;
         }},
        {"room name",
         [&]() -> ViewController* {
             auto* entry = new EditGroupViewController(text("AddNewGroupTitle"));
             showOverMenu(entry);
             return entry;
         }},
    };
    for (const auto& [name, open] : screens) {
        SCOPED_TRACE(name);
        ViewController* opened = open();
        ASSERT_TRUE(opened);
        auto* field = opened->view()->findChild<QLineEdit*>(name == std::string("rename") ? "renameField" : "groupNameField");
        ASSERT_TRUE(field);
        EXPECT_TRUE(waitFor([&] { return field->hasFocus(); }, kWaitMs));
        UserInput::keyClick(Qt::Key_A, Qt::ControlModifier);
        UserInput::typeText("Den2");
        EXPECT_EQ(field->text(), "Den2");
        EXPECT_GE(caretContrast(field), 3.0);
        saveScreenshot(app->window(), QString("setup_typing_at_once_%1").arg(QString(name).replace(' ', '_')));
        backToMenu();
    }
}

// A name typed without the return key, then a tap on a unit: that one tap ends the typing and
// moves the unit into the group of the typed name, which the screen then edits.
TEST_F(GroupEditorTest, OneTapOnAUnitWhileTheNameIsTypedEndsTheTypingAndTicksIt)
{
    attemperationMainViewController* screen = logInToControl();
    ASSERT_TRUE(screen);
    AttempMatchViewController* editor = openFromAddGroupPage(screen);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(overlayGone());
    type(editor->textField(), "Den");
    ASSERT_TRUE(editor->textField()->isFirstResponder());
    TableViewCell* bedroom = editor->tableView()->cellForRowAtIndexPath({0, rowOf(editor, "A0B1C2D3E403")});
    ASSERT_TRUE(bedroom);
    UserInput::tap(UserInput::centerOf(bedroom));
    EXPECT_FALSE(editor->textField()->isFirstResponder());
    ASSERT_TRUE(waitFor([&] { return !editor->bCreateGrp(); }, kWaitMs));
    ASSERT_TRUE(overlayGone());
    ASSERT_EQ(requestsTo("device/change_class").size(), 1u);
    EXPECT_EQ(requestsTo("device/change_class").front().field("mac"), "A0B1C2D3E403");
    EXPECT_EQ(editor->groupName(), "Den");
    EXPECT_EQ(managerUnitGroup("A0B1C2D3E403"), "Den");
    EXPECT_TRUE(ticked(editor, rowOf(editor, "A0B1C2D3E403")));
    EXPECT_TRUE(editor->touchBtn()->isHidden());
}

// The group choice asks for the unit's group in a sentence of each language: the unit's name in
// quotes with no possessive stuck to the closing quote (no "Air conditioner"'s), a colon at its
// end, the whole sentence drawn. A unit without a nickname is named by the word for an air conditioner.
TEST_F(GroupEditorTest, TheGroupChoiceAsksForTheUnitsGroupInASentenceOfEachLanguage)
{
    ASSERT_TRUE(logInToControl());
    const std::shared_ptr<Aircon> first = manager()->airconArr().front().front();
    const std::string nickname = first->nickname();
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        for (const bool named : {true, false}) {
            SCOPED_TRACE(named ? "named" : "no nickname");
            first->setNickname(named ? nickname : std::string());
            auto* choice = new AirAddGroupViewController(app->waitOverlay());
            choice->setAir(first);
            showOverMenu(choice);
            const QString name = named ? QString::fromStdString(nickname) : text("norvoInternetAircon");
            const QString quoted = "\"" + name + "\"";
            const QString sentence = choice->explanation()->text();
            EXPECT_EQ(sentence.count(quoted), 1) << sentence.toStdString();
            EXPECT_FALSE(sentence.contains(quoted + "'s") || sentence.contains(quoted + QChar(0x2019) + "s"))
                << sentence.toStdString();
            EXPECT_TRUE(sentence.endsWith(':') || sentence.endsWith(QChar(0xFF1A))) << sentence.toStdString();
            if (language == "en") {
                EXPECT_EQ(sentence.toStdString(), ("Choose the group for " + quoted + ":").toStdString());
            }
            EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(choice->explanation())), 50);
            EXPECT_TRUE(textFits(choice->view()));
            if (!named)
                saveScreenshot(app->window(), QString("setup_group_choice_sentence_%1").arg(QString::fromStdString(language)));
            backToMenu();
        }
    }
    first->setNickname(nickname);
    setLanguage("en");
}
