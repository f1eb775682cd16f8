// The week-timer list driven as a user drives it, against the cloud stand-in: the sections
// the fetch fills, a row's switch, the edit-mode delete and Add.
#include "CloudScreensFixture.h"
#include "DrawnScreen.h"

#include "EditWeektimingViewController.h"
#include "WeektimingCell.h"
#include "WeektimingSettingCell.h"
#include "WeektimingViewController.h"

#include "kit/Fonts.h"
#include "kit/ImageView.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "shell/VxSwitchOnOff.h"

#include "util/NotificationCenter.h"

namespace {

using cloudstandin::WeekTimingOperations;

// T1 and some expectations below write these addresses out as plain text, so they have to be
// changed together.
constexpr const char* kAc1 = "A0B1C2D3E401";
constexpr const char* kAc2 = "A0B1C2D3E402";
constexpr const char* kPurifier = "A0B1C2D3E400";

// The parameters are not in the order of the record's fields: period and repeat come last so that
// calls for a daily timer can leave them out. The calls below pair type 00000002 with
// air-conditioner commands and 00000033 with purifier ones.
WeekTimingOperations::Task task(const char* id, const char* mac, const char* time, const char* command,
                                const char* status, const char* type, const char* period = "1,2,3,4,5,6,7",
                                const char* repeat = "Y")
{
    return {id, mac, time, command, repeat, std::string(period), "2026-01-01 00:00:00", status, std::string(type)};
}

class WeektimingListScreenTest : public CloudScreensTest {
protected:
    void SetUp() override
    {
        CloudScreensTest::SetUp();
        placeUnits({{kAc1, "Living room", false, true}, {kAc2, "Kitchen", false, false}, {kPurifier, "Purifier", true, true}});
        // A running air-conditioner timer (on, cool, 26, wind high) for both air conditioners, a
        // stopped one-off that switches them off, and a running purifier timer.
        weekTimings.addTask(kAccount, task("T1", "A0B1C2D3E401,A0B1C2D3E402", "07:30",
                                           "20e001:30e002,20e004:30e0W2,20e007:30e0M2,20e002:5054,END", "START", "00000002"));
        weekTimings.addTask(kAccount, task("T2", kAc2, "23:00", "20e001:30e001,END", "STOP", "00000002", "", "N"));
        // The days 1 and 3 are what RowsShowWhatEachTimerSends later expects as Monday and
        // Wednesday.
        weekTimings.addTask(kAccount, task("T3", kPurifier, "08:00", "221001:221001,END", "START", "00000033", "1,3"));
    }

    // No unit is placed under this address, so the timer's row has no names to show. Call it
    // before openList, whose fetch is what brings the task to the screen.
    void addTaskOfUnknownUnits()
    {
        weekTimings.addTask(kAccount, task("T4", "FFFFFFFFFFFF", "12:00", "20e001:30e001,END", "START", "00000002"));
    }

    // Fills the member that cellAt and headerOf read, so it has to run before either of them. It
    // returns once the fetched sections are there and the loading overlay is gone.
    WeektimingViewController* openList()
    {
        list = new WeektimingViewController(overlay);
        show(list);
        EXPECT_TRUE(waitFor([&] { return !overlayShown() && list->numberOfSectionsInTableView(nullptr) > 0; }));
        settle();
        return list;
    }

    // Gives null when the table has no cell for the row or one of another class. Tests ask for the
    // cell again after a change to the table, since a pointer from before may no longer be the
    // row's cell.
    WeektimingCell* cellAt(int section, int row) const
    {
        return qobject_cast<WeektimingCell*>(list->tableView()->cellForRowAtIndexPath({section, row}));
    }

    // A missing header and a header without a title label both give an empty text, so a caller who
    // must tell them apart has to ask the table itself.
    QString headerOf(int section) const
    {
        QWidget* header = list->tableView()->headerViewForSection(section);
        auto* label = header ? header->findChild<Label*>("sectionTitle") : nullptr;
        return label ? label->text() : QString();
    }

    // A text in sight: shown, and wholly inside the area that shows it.
    static bool shownWithin(QWidget* text, QWidget* area)
    {
        // isVisible() alone is not enough: Qt also reports a widget as visible when it is scrolled
        // out of its area, so the frames are compared as well.
        return text->isVisible() && UserInput::frameInWindow(area).contains(UserInput::frameInWindow(text));
    }

    // A QPointer, because the screen goes away with the navigation controller and the member then
    // reads as null instead of dangling.
    QPointer<WeektimingViewController> list;
};

TEST_F(WeektimingListScreenTest, TheFetchFillsOneSectionPerKindInTheOrderOfTheInterface)
{
    struct Case {
        const char* language;
        std::vector<const char*> headers;
    };
    // The same three tasks give two sections in Chinese, the purifier's first, and one in English,
    // where the purifier timer is not listed.
    for (const Case& c : {Case{"zh-Hans", {"PurifierTiming", "ACTiming"}}, Case{"en", {"ACTiming"}}}) {
        setLanguage(c.language);
        int updates = 0;
        // The observer goes in before the list opens, since the fetch that posts the notification
        // starts with the screen's appearance.
        NotificationCenter::defaultCenter().addObserver(WeektimingViewController::kWeektimingUpdated, this,
                                                        [&](const Notification&) { ++updates; });
        openList();
        // The observer's lambda refers to the local counter, so it must be gone before this pass
        // of the loop ends.
        NotificationCenter::defaultCenter().removeObserversOf(this);
        const auto fetches = requestsTo(WeekTimingOperations::kGetPath);
        ASSERT_EQ(fetches.size(), 1u) << c.language;
        EXPECT_EQ(fetches[0].element, "get_weektiming");
        EXPECT_EQ(fetches[0].field("session"), User::getLoginUser()->session());
        ASSERT_EQ(list->tableView()->numberOfSections(), int(c.headers.size())) << c.language;
        for (int s = 0; s < int(c.headers.size()); ++s)
            EXPECT_EQ(headerOf(s), text(c.headers[s])) << c.language;
        // One fetch posts one update; a second would mean that the list announced itself twice for
        // the same data.
        EXPECT_EQ(updates, 1);
        // A running purifier timer counts for its unit in every language; a stopped one does not.
        EXPECT_TRUE(list->isWeektimingWorkingWithMac(kPurifier)) << c.language;
        EXPECT_TRUE(list->isWeektimingWorkingWithMac(kAc1));
        EXPECT_FALSE(list->isWeektimingWorkingWithMac("a0b1c2d3e401"));  // exact MACs only
        saveScreenshot(Window::mainWindow(), QString("timer_list_%1").arg(c.language));
        Window::mainWindow()->setRootViewController(nullptr);
        delete navigation.data();
        settle();
        // The next language expects exactly one fetch, so the requests of this one must not be
        // counted with it.
        standin.clearRequests();
    }
}

TEST_F(WeektimingListScreenTest, RowsShowWhatEachTimerSends)
{
    // Chinese puts the purifier timers in section 0 and the air-conditioner timers in section 1.
    // T4 is added last and so becomes row 2 of that section.
    setLanguage("zh-Hans");
    addTaskOfUnknownUnits();
    openList();
    // Purifier section first: "ON", days by name.
    WeektimingCell* purifier = cellAt(0, 0);
    ASSERT_TRUE(purifier);
    EXPECT_EQ(purifier->timeLabel()->text(), "08:00");
    EXPECT_FALSE(View::isHiddenView(purifier->offLabel()));
    EXPECT_EQ(purifier->offLabel()->text(), "ON");
    EXPECT_TRUE(View::isHiddenView(purifier->acStatusView()));
    EXPECT_EQ(purifier->periodLabel()->text(), text("WeekEn") + text("MondayEN") + QString::fromUtf8("、") + text("WednesdayEN"));
    EXPECT_EQ(purifier->acNameLabel()->text(), "Purifier");
    // The running cool timer shows its icons, 26 and its two units; the stopped one-off its off text.
    WeektimingCell* cool = cellAt(1, 0);
    EXPECT_TRUE(cool->taskSwitch()->isOn());
    EXPECT_FALSE(View::isHiddenView(cool->acStatusView()));
    EXPECT_TRUE(View::isHiddenView(cool->offLabel()));
    // The expected icons follow from T1's commands: 20e007:30e0M2 decodes to mode 1, 20e004:30e0W2
    // to wind 2, and 20e002:5054 to the 26 checked below.
    EXPECT_EQ(cool->modeImageView()->image().name(), WeektimingCell::imageOfMode(1).name());
    EXPECT_EQ(cool->temperatureLabel()->text(), "26");
    EXPECT_EQ(cool->windSpeedImageView()->image().name(), WeektimingCell::imageOfWind(2).name());
    EXPECT_EQ(cool->periodLabel()->text(), text("everyDay"));
    EXPECT_EQ(cool->acNameLabel()->text(), QString::fromUtf8("Living room、Kitchen"));
    // A names line makes the row 78 higher than the names; without names it is 92 high.
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({1, 0}).height(), cool->acNameLabel()->frame().height() + 78);
    WeektimingCell* unknown = cellAt(1, 2);
    EXPECT_EQ(unknown->acNameLabel()->text(), "");
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({1, 2}).height(), WeektimingCell::kShortRowHeight);
    WeektimingCell* off = cellAt(1, 1);
    EXPECT_FALSE(off->taskSwitch()->isOn());
    EXPECT_FALSE(View::isHiddenView(off->offLabel()));
    EXPECT_TRUE(View::isHiddenView(off->acStatusView()));
    EXPECT_EQ(off->periodLabel()->text(), text("onelyONE"));
    saveScreenshot(Window::mainWindow(), "timer_list_rows_zh");

    // Edit mode: no switches, arrows, the texts past the delete control, the bar says Done.
    auto* edit = qobject_cast<Button*>(navigation->topViewController()->navigationItem()->rightBarButtonView());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->currentTitle(), text("Edit_Btn_Nav"));
    UserInput::tap(edit);
    EXPECT_TRUE(list->tableView()->isEditing());
    EXPECT_EQ(edit->currentTitle(), text("Finish_Btn_Nav"));
    cool = cellAt(1, 0);
    EXPECT_TRUE(View::isHiddenView(cool->taskSwitch()));
    EXPECT_FALSE(View::isHiddenView(cool->arrow()));
    EXPECT_TRUE(View::isHiddenView(cool->repeatLabel()));
    EXPECT_TRUE(cool->showsEditingControl());
    EXPECT_GT(cool->periodLabel()->frame().x(), TableViewCell::kEditingControlWidth);
    saveScreenshot(Window::mainWindow(), "timer_list_edit_mode_zh");
}

TEST_F(WeektimingListScreenTest, ASwitchSendsTheNewStatusAndTurnsBackWhenRefused)
{
    // With no language set the list is in English and has the air-conditioner section alone, so
    // row 0 of section 0 is T1.
    openList();
    WeektimingCell* cool = cellAt(0, 0);
    ASSERT_TRUE(cool->taskSwitch()->isOn());
    standin.clearRequests();

    // The user slides the switch off: the service hears the task's id and STOP.
    UserInput::tap(cool->taskSwitch());
    // The overlay is up as soon as the tap returns, so the wait below can take its disappearance
    // as a sign that the answer has been dealt with.
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(waitFor([&] { return !requestsTo(WeekTimingOperations::kChangeStatusPath).empty() && !overlayShown(); }));
    const auto changes = requestsTo(WeekTimingOperations::kChangeStatusPath);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].element, "change_weektiming_status");
    // The id and the status are nested inside one "task" field, so that field has to be found
    // before its children can be read.
    const StandinField* sent = nullptr;
    for (const auto& field : changes[0].fields)
        if (field.name == "task")
            sent = &field;
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->child("taskid"), "T1");
    EXPECT_EQ(sent->child("status"), "STOP");
    // The service's own record has changed too, so the switch shows a state that was stored and
    // not merely one that was asked for.
    EXPECT_EQ(weekTimings.tasks(kAccount)[0].status, "STOP");
    EXPECT_FALSE(cellAt(0, 0)->taskSwitch()->isOn());
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());

    // Refused: the failure alert, and the switch back where it was.
    struct Refusal {
        StandinReply reply;
        QString message;
    };
    // The first two codes have a text of their own; a code without one is shown as it is. In no
    // case does the text sent along with the code, such as "busy", reach the user.
    for (const Refusal& refusal : {Refusal{StandinReply::code("ERROR_SERVER", std::string("busy")), text("workBad")},
                                   Refusal{StandinReply::code("ERROR_BIND_NULL", std::string("x")), text("deviceNotBind")},
                                   Refusal{StandinReply::code("ERROR_TASK_LOCKED", std::string("x")), "ERROR_TASK_LOCKED"}}) {
        standin.scriptOnce(WeekTimingOperations::kChangeStatusPath, refusal.reply);
        // The timer is stopped by now, so this tap tries to start it. After the refusal both the
        // switch and the task in the list must be back at STOP, or the row would disagree with the
        // service.
        UserInput::tap(cellAt(0, 0)->taskSwitch());
        ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !overlayShown(); }));
        EXPECT_EQ(onlyAlert()->title(), "");
        EXPECT_EQ(onlyAlert()->message(), refusal.message);
        EXPECT_FALSE(cellAt(0, 0)->taskSwitch()->isOn());
        EXPECT_EQ(list->airConTaskArray()[0]->status().value_or(""), "STOP");
        saveScreenshot(Window::mainWindow(), "timer_list_switch_refused");
        // The alert must be gone before the next round, which waits for an alert and would
        // otherwise take this one for the new refusal's.
        press(onlyAlert(), 0);
        EXPECT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
    }
}

// Edit mode in every language: each row's texts start past its delete control and end short of
// its arrow, however long the list of days.
TEST_F(WeektimingListScreenTest, InEditModeTheTextsStayBetweenTheDeleteControlAndTheArrow)
{
    // Six named days make the longest repeat text, since all seven would shorten to "every day".
    weekTimings.addTask(kAccount, task("T5", kAc1, "06:30", "20e001:30e001,END", "START", "00000002", "1,2,3,4,5,6"));
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        openList();
        UserInput::tap(qobject_cast<Button*>(navigation->topViewController()->navigationItem()->rightBarButtonView()));
        settle();
        TableView* table = list->tableView();
        for (int section = 0; section < table->numberOfSections(); ++section)
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
                WeektimingCell* cell = cellAt(section, row);
                // A row without a cell has nothing drawn to measure, so it is passed over.
                if (!cell)
                    continue;
                const double controlRight = UserInput::frameInWindow(cell->editingControl()).right();
                const double arrowLeft = UserInput::frameInWindow(cell->arrow()).left();
                for (Label* text : {cell->periodLabel(), cell->acNameLabel()}) {
                    const QRectF frame = UserInput::frameInWindow(text);
                    const QFont font = text->fittedFont(frame.width());
                    // The width is that of the text as drawn, in its fitted font and with the
                    // label's own wrapping flags. The frame may reach under the arrow as long as
                    // the letters do not: text 150 wide starting at 90 ends at 240 and clears an
                    // arrow at 250, even if the frame runs on to 290.
                    const double width = QFontMetricsF(font)
                                             .boundingRect(QRectF(QPointF(), frame.size()), text->textFlags(), text->text())
                                             .width();
                    EXPECT_GE(frame.left(), controlRight) << text->text().toStdString();
                    EXPECT_LE(frame.left() + width, arrowLeft) << text->text().toStdString();
                }
            }
        EXPECT_TRUE(textFits(Window::mainWindow()));
        saveScreenshot(Window::mainWindow(), QString("timer_list_edit_mode_%1").arg(QString::fromStdString(language)));
    }
    setLanguage("en");
}

// Edit mode changes no row's height: the units' names keep their width in both modes. A name
// one line long that would wrap a little narrower shows it.
TEST_F(WeektimingListScreenTest, EditModeKeepsEveryRowsHeight)
{
    const QFontMetricsF names(Fonts::systemFont(WeektimingCell::kNamesFontSize));
    const double lineRoom = WeektimingCell::kNamesWidth;
    // The name grows by a narrow letter until it is less than 5 short of the full line. For a line
    // of 200 it stops at 195 or just above, and the assertion after the loop demands less than
    // 199.5. It then fits on one line but would wrap if edit mode took a few pixels away.
    std::string name = "Guest room on the first floor";
    while (names.horizontalAdvance(QString::fromStdString(name)) < lineRoom - 5)
        name += "i";
    ASSERT_LT(names.horizontalAdvance(QString::fromStdString(name)), lineRoom - 0.5);
    placeUnits({{"A0B1C2D3E405", name.c_str(), false, true}});
    weekTimings.addTask(kAccount, task("T5", "A0B1C2D3E405", "06:30", "20e001:30e001,END", "START", "00000002"));
    openList();
    TableView* table = list->tableView();
    // Heights are stored section by section and row by row. The second pass walks the table in the
    // same order, so one running index pairs each row with its earlier height.
    std::vector<double> heights;
    for (int section = 0; section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            WeektimingCell* cell = cellAt(section, row);
            ASSERT_TRUE(cell);
            heights.push_back(UserInput::frameInWindow(cell).height());
        }
    // T1, T2 and the new T5 are the rows expected in English, where the purifier timer is not
    // listed.
    ASSERT_GE(heights.size(), 3u);

    UserInput::tap(qobject_cast<Button*>(navigation->topViewController()->navigationItem()->rightBarButtonView()));
    settle();
    ASSERT_TRUE(table->isEditing());
    size_t at = 0;
    for (int section = 0; section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            WeektimingCell* cell = cellAt(section, row);
            ASSERT_TRUE(cell);
            // Keeps the index inside the stored heights should edit mode list more rows than
            // before.
            ASSERT_LT(at, heights.size());
            EXPECT_EQ(UserInput::frameInWindow(cell).height(), heights[at++]) << cell->acNameLabel()->text().toStdString();
        }
    EXPECT_TRUE(textFits(Window::mainWindow()));
}

TEST_F(WeektimingListScreenTest, EditModeDeleteSendsTheTaskIdAndTheRowGoes)
{
    openList();
    UserInput::tap(qobject_cast<Button*>(navigation->topViewController()->navigationItem()->rightBarButtonView()));
    standin.clearRequests();

    // A refused delete keeps the row.
    standin.scriptOnce(WeekTimingOperations::kDeletePath, StandinReply::code("ERROR_SERVER", std::string("busy")));
    WeektimingCell* off = cellAt(0, 1);
    // Deleting takes two taps: the first, on the editing control, uncovers the confirmation
    // button, and the second, on that button, asks the service.
    UserInput::tap(off->editingControl());
    ASSERT_FALSE(View::isHiddenView(off->deleteConfirmationButton()));
    EXPECT_EQ(off->deleteConfirmationButton()->currentTitle(), text("deleteWeekTime"));
    UserInput::tap(off->deleteConfirmationButton());
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !overlayShown(); }));
    EXPECT_EQ(onlyAlert()->message(), text("workBad"));
    press(onlyAlert(), 0);
    // T1 and T2 are both still there; a row may go only after the service has agreed.
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);

    // Confirmed and accepted: the service hears the id and the row goes.
    standin.clearRequests();
    // The refused delete's request has been cleared, so that exactly one is counted below, and the
    // cell is fetched again in case the table has put up a new one.
    off = cellAt(0, 1);
    UserInput::tap(off->editingControl());
    UserInput::tap(off->deleteConfirmationButton());
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && list->tableView()->numberOfRowsInSection(0) == 1; }));
    const auto deletes = requestsTo(WeekTimingOperations::kDeletePath);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].element, "del_weektiming");
    EXPECT_EQ(deletes[0].field("taskid"), "T2");
    // Three tasks less T2 leaves T1 and T3. The purifier timer still counts at the service
    // although the English list does not show it.
    EXPECT_EQ(weekTimings.tasks(kAccount).size(), 2u);
    EXPECT_EQ(list->airConTaskArray().size(), 1u);
    // The task marked for deletion is let go once the delete is done, so a later one starts from
    // nothing.
    EXPECT_EQ(list->deletingWeektimingInfo(), nullptr);

    // Deleting the last row of a section leaves the section without header or rows.
    WeektimingCell* last = cellAt(0, 0);
    UserInput::tap(last->editingControl());
    UserInput::tap(last->deleteConfirmationButton());
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && list->tableView()->numberOfRowsInSection(0) == 0; }));
    EXPECT_EQ(list->tableView()->numberOfSections(), 1);
    EXPECT_EQ(list->tableView()->headerViewForSection(0), nullptr);
}

TEST_F(WeektimingListScreenTest, AddOpensTheEditorOnlyWithAUnitOnline)
{
    openList();
    // Each appearance puts new bar buttons up: the one on screen now.
    const auto add = [&] { return qobject_cast<Button*>(list->navigationItem()->leftBarButtonView()); };
    ASSERT_TRUE(add());

    // Every unit offline: the offline alert and no editor.
    for (const auto& group : manager->airconArr())
        for (const auto& unit : group)
            unit->setIsOnlineOnServer(false);
    UserInput::tap(add());
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->message(), text("ERROR_REMOTE_OFFLINE"));
    EXPECT_EQ(onlyAlert()->buttonTitleAtIndex(0), text("sure"));
    saveScreenshot(Window::mainWindow(), "timer_list_add_offline");
    press(onlyAlert(), 0);
    // The list is still alone on the navigation stack: no editor was pushed behind the alert.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // One air conditioner online: outside Chinese a new air-conditioner timer for all of them.
    manager->airconArr()[0][0]->setIsOnlineOnServer(true);
    UserInput::tap(add());
    auto* editor = top<EditWeektimingViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->viewType(), EditWeektimingViewController::kNewTask);
    EXPECT_EQ(editor->weektimingInfo()->deviceType(), WeektimingInfo::kAirConditioner);
    EXPECT_EQ(*editor->weektimingInfo()->macArray(), (WeektimingInfo::Texts{kAc1, kAc2}));
    EXPECT_FALSE(editor->weektimingInfo()->taskId());
    navigation->popViewController(false);
    // Going back makes the list appear and fetch again, so the overlay has to be gone before the
    // next tap.
    ASSERT_TRUE(waitFor([&] { return !overlayShown(); }));

    // In Chinese the user picks the kind; "净化器" opens a purifier timer though only an air
    // conditioner is online.
    setLanguage("zh-Hans");
    UserInput::tap(add());
    ASSERT_TRUE(onlyAlert());
    EXPECT_EQ(onlyAlert()->tag(), WeektimingViewController::kKindChoiceAlertTag);
    EXPECT_EQ(onlyAlert()->buttonTitleAtIndex(2), QString::fromUtf8("净化器"));
    saveScreenshot(Window::mainWindow(), "timer_list_kind_choice_zh");
    // Index 0 is the cancel button, 1 the air conditioner and 2 the purifier.
    press(onlyAlert(), 2);
    editor = top<EditWeektimingViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->weektimingInfo()->deviceType(), WeektimingInfo::kAirPurifier);
    EXPECT_EQ(*editor->weektimingInfo()->macArray(), (WeektimingInfo::Texts{kPurifier}));
}

TEST_F(WeektimingListScreenTest, FailedFetchesShowTheirAlertAndKeepTheRows)
{
    openList();
    ASSERT_EQ(list->tableView()->numberOfSections(), 1);
    struct Case {
        StandinReply reply;
        QString message;
    };
    // A void session is reported by its code. An answer that is not XML, a null text and a dropped
    // connection all come down to the same general failure text.
    const std::vector<Case> cases{
        {StandinReply::sessionVoid(), "ERROR_SESSION_VOID"},
        {StandinReply::notXml(), text("workBad")},
        {StandinReply::nullText(), text("workBad")},
        {StandinReply::drop(), text("workBad")},
    };
    for (const Case& c : cases) {
        // Scripts left from the round before are cleared, so that this fetch meets the failure of
        // its own case.
        standin.clearScripts();
        // A dropped connection is not an answer the service could be scripted to give, so it is
        // brought about in the transport.
        if (c.reply.kind() == StandinReply::Kind::Drop)
            failTransportOf(WeekTimingOperations::kGetPath);
        else
            standin.scriptOnce(WeekTimingOperations::kGetPath, c.reply);
        // Coming back on screen fetches again.
        list->beginAppearanceTransition(false, false);
        list->endAppearanceTransition();
        // Each begin is matched by its end, and the list disappears before it appears, as it would
        // when a user leaves the screen and comes back.
        list->beginAppearanceTransition(true, false);
        list->endAppearanceTransition();
        ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr && !overlayShown(); })) << c.message.toStdString();
        EXPECT_EQ(onlyAlert()->message(), c.message);
        // T1 and T2 from the first, successful fetch are still listed: a failure must not empty
        // the table.
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
        press(onlyAlert(), 0);
        ASSERT_TRUE(waitFor([] { return AlertView::visibleAlerts().isEmpty(); }));
    }
}

// The power words of a timer say on and off, never the language's yes and no: on the row of a
// timer that switches its units off, and on the editor's power row that it opens.
TEST_F(WeektimingListScreenTest, PowerSaysOnAndOffNeverYesAndNoInEveryLanguage)
{
    for (const std::string& language : interfaceLanguages()) {
        SCOPED_TRACE(language);
        setLanguage(language);
        // Both sides are put in capitals before they are compared, so a "No" or "NO" on the label
        // is caught whatever its case.
        const QStringList yesAndNo{text("yesText").toUpper(), text("noText").toUpper()};
        openList();
        WeektimingCell* off = nullptr;
        IndexPath offRow{0, 0};
        TableView* table = list->tableView();
        for (int section = 0; section < table->numberOfSections() && !off; ++section)
            for (int row = 0; row < table->numberOfRowsInSection(section) && !off; ++row)
                if (WeektimingCell* cell = cellAt(section, row); cell && cell->timeLabel()->text() == "23:00") {
                    off = cell;
                    offRow = {section, row};
                }
        ASSERT_TRUE(off);
        // The row brought into sight, as a user scrolls to it.
        const QRectF rect = table->rectForRowAtIndexPath(offRow);
        // Scrolls just far enough to bring the row's lower edge to the table's, and not at all
        // when it is in sight already. A row ending at 620 in a table 500 high gives 120; one
        // ending at 300 gives 0.
        table->setContentOffset(QPointF(0, std::max(0.0, rect.bottom() - table->height())));
        settle();
        // Scrolling may have given the row another cell, so the one found before is not used
        // further.
        off = cellAt(offRow.section, offRow.row);
        ASSERT_TRUE(off);
        ASSERT_TRUE(shownWithin(off->offLabel(), table));
        EXPECT_FALSE(yesAndNo.contains(off->offLabel()->text().toUpper())) << off->offLabel()->text().toStdString();

        UserInput::tap(table->cellForRowAtIndexPath(offRow));
        // The editor is looked up only once it is the top controller, as the push may not be
        // finished when the tap returns.
        ASSERT_TRUE(waitFor([&] { return qobject_cast<EditWeektimingViewController*>(navigation->topViewController()); }));
        settle();
        auto* editor = qobject_cast<EditWeektimingViewController*>(navigation->topViewController());
        auto* power = qobject_cast<WeektimingSettingCell*>(editor->tableView()->cellForRowAtIndexPath(
            {editor->tableIndexForSettingIndex(EditWeektimingViewController::PowerSetting), 0}));
        ASSERT_TRUE(power);
        // The power row shows both words at once, whichever is chosen, so both are checked
        // although this timer is off.
        for (Label* word : {power->powerOnLabel(), power->powerOffLabel()}) {
            EXPECT_TRUE(shownWithin(word, editor->tableView()));
            EXPECT_FALSE(yesAndNo.contains(word->text().toUpper())) << word->text().toStdString();
        }
        saveScreenshot(Window::mainWindow(), QString("timer_editor_power_words_%1").arg(QString::fromStdString(language)));
        navigation->popViewController(false);
        settle();
    }
    setLanguage("en");
}

}  // namespace

namespace {

// In Chinese, Add asks for the timer's kind with buttons alone: its box begins with the first
// button, with no empty band above it.
TEST_F(WeektimingListScreenTest, TheKindChoiceBeginsWithItsFirstButton)
{
    // The choice of kind is put up in Chinese; in other languages Add goes straight to the editor.
    setLanguage("zh-Hans");
    openList();
    auto* add = qobject_cast<Button*>(list->navigationItem()->leftBarButtonView());
    ASSERT_TRUE(add);
    UserInput::tap(add);
    AlertView* choice = onlyAlert();
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->tag(), WeektimingViewController::kKindChoiceAlertTag);
    settle();
    // The alert's frame is given relative to its presentation view. Moving it by that view's place
    // in the window lets it be compared with the button's frame, which is in window coordinates.
    const QRectF box = choice->alertFrame().translated(UserInput::frameInWindow(choice->presentation()).topLeft());
    Button* first = choice->buttonAtIndex(1);  // "空调", the first row; the cancel goes last
    ASSERT_TRUE(first);
    const QRectF firstRow = UserInput::frameInWindow(first);
    // One pixel of tolerance allows for rounding. An empty title or message band above the buttons
    // would push the first row down by more than that.
    EXPECT_NEAR(firstRow.top(), box.top(), 1);
    // What is drawn in the box's first row height is the first button's title.
    const QRect ink = DrawnScreen::inkBounds(QRectF(box.left() + 10, box.top() + 2, box.width() - 20, firstRow.height() - 4));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(firstRow.contains(QRectF(ink)));
    EXPECT_TRUE(textFits(choice->presentation()));
    saveScreenshot(Window::mainWindow(), "timer_list_kind_choice_top_zh");
    // Button 0 cancels, so the choice is closed without opening an editor.
    press(choice, 0);
    setLanguage("en");
}

}  // namespace
