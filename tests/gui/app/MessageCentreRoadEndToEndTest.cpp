// The message centre and its detail pages of the whole app, logged in through the real login
// road and driven as a user drives them: alarms of the account's units in the local store,
// messages waiting on the cloud stand-in, fetched once per run.
#include "HomeRoadFixture.h"

#include "DrawnScreen.h"

#include "PublicPages.h"
#include "ReplyGate.h"

#include "information/InformationDetailsViewController.h"
#include "information/informationViewController.h"

#include "kit/AlertView.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/NavigationItem.h"
#include "kit/TableView.h"
#include "kit/TableViewCell.h"
#include "kit/TextView.h"
#include "kit/WebView.h"

#include "basic/Aircon.h"
#include "storage/AlarmTbl.h"
#include "storage/FaultCodeTable.h"
#include "storage/HelpMsg.h"
#include "storage/HelpMsgTble.h"

#include "kit/PageTextView.h"

#include <set>

namespace {

using cloudstandin::DeviceOperations;
using homeroad::text;

constexpr const char* kMessagePath = DeviceOperations::kMessagePath;
constexpr const char* kIconPath = "/public/icon.png";
constexpr const char* kMarkup = "<b>Filter</b> & <i>fan</i> check";

class MessageCentreRoadTest : public HomeRoadTest {
protected:
    void SetUp() override
    {
        HomeRoadTest::SetUp();
        informationViewController::forgetServerFetchForTests();
        pages.setPage(kIconPath, pngBytes(16, 16, Qt::red).toStdString(), "image/png");
    }
    void TearDown() override
    {
        if (gate)
            gate->release();  // a held answer never outlives the test
        HomeRoadTest::TearDown();
        informationViewController::forgetServerFetchForTests();
    }

    // Logged in through the login screen in the language, on the menu, the account's units known.
    mainMenuViewController* logIn(const char* language)
    {
        setLanguage(language);
        launchApp(true);
        mainMenuViewController* menu = logInToMenu(kAccount, kPassword);
        EXPECT_TRUE(menu);
        EXPECT_TRUE(waitFor([&] { return manager()->airconArr().size() > 0; }));
        return menu;
    }

    // Two alarms of the account's units in the store, one message kept from before with an icon
    // and two messages waiting on the service, whose answer is held until the test lets it go.
    void fillStoreAndService()
    {
        std::vector<std::string> macs;
        for (const auto& group : manager()->airconArr())
            for (const auto& unit : group)
                macs.push_back(unit->WiFiMac());
        ASSERT_GE(macs.size(), 2u);
        ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e00a", macs[0], "Living room"));
        ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e000", macs[1], "Kitchen"));
        ASSERT_TRUE(HelpMsgTble::addContent("New filters {icon} are in the shop", standin.baseAddress() + kIconPath,
                                            kAccount, ""));
        devices.addMessage(kAccount, {"Your unit was serviced", "2026-12-01 10:00:00"});
        devices.addMessage(kAccount, {kMarkup, "2026-12-02 11:30:00"});
        gate = ReplyGate::holdAnswersTo(standin, kMessagePath);
        ASSERT_TRUE(gate);
        standin.clearRequests();
    }

    // Logged in in the language, the store and the service filled, the centre pushed and showing
    // its five rows.
    void openFilledCentre(const char* language)
    {
        ASSERT_TRUE(logIn(language));
        ASSERT_NO_FATAL_FAILURE(fillStoreAndService());
        gate->release();
        navigation()->pushViewController(app->menuScreens().information(), true);
        ASSERT_TRUE(waitFor([&] { return centreOnTop() && rows(centreOnTop()) == 5 && !overlayShown(); }, kWaitMs));
        settle();
    }

    informationViewController* centreOnTop() const
    {
        ViewController* visible = navigation()->visibleViewController();
        if (auto* menu = qobject_cast<mainMenuViewController*>(visible))
            return qobject_cast<informationViewController*>(menu->selectedViewController());
        return qobject_cast<informationViewController*>(visible);
    }
    InformationDetailsViewController* detailsOnTop() const { return top<InformationDetailsViewController>(); }
    QWidget* barButton(bool right) const
    {
        NavigationItem* item = navigation()->visibleViewController()->navigationItem();
        return right ? item->rightBarButtonView() : item->leftBarButtonView();
    }
    static void tapWhenReachable(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(UserInput::waitUntilReachable(widget));
        UserInput::tap(widget);
    }

    // The cancel button of the overlay on screen (those of overlays gone may wait for deletion).
    Button* shownCancelButton() const
    {
        return qobject_cast<Button*>(UserInput::waitForReachableNamed("waitCancelButton", std::chrono::milliseconds(kWaitMs)));
    }
    static int rows(informationViewController* centre) { return centre->MSGTableView()->numberOfRowsInSection(0); }
    static TableViewCell* cell(informationViewController* centre, int row)
    {
        return centre->MSGTableView()->cellForRowAtIndexPath({0, row});
    }
    static QString rowText(informationViewController* centre, int row, const char* label)
    {
        TableViewCell* shown = cell(centre, row);
        auto* found = shown ? shown->findChild<Label*>(QString("row") + label) : nullptr;
        // A text shortened to fit keeps its whole self as the label's tool tip.
        if (found && !found->toolTip().isEmpty())
            return found->toolTip();
        return found ? found->text() : QString("<no label>");
    }
    static bool unreadMarked(informationViewController* centre, int row)
    {
        TableViewCell* shown = cell(centre, row);
        auto* mark = shown ? shown->findChild<ImageView*>("rowUnreadMark") : nullptr;
        return mark && !mark->isHidden();
    }
    // The texts of the centre's screen that show in the window, rows included.
    static QStringList shownTexts(informationViewController* centre)
    {
        QStringList texts;
        for (const Label* label : centre->view()->findChildren<Label*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }
    // The cells of the centre's table that show in the window.
    static int shownCells(informationViewController* centre)
    {
        int shown = 0;
        for (const TableViewCell* shownCell : centre->MSGTableView()->findChildren<TableViewCell*>())
            shown += shownCell->isVisible() ? 1 : 0;
        return shown;
    }
    // Where the table's first rows are drawn, in the window.
    static QRectF rowsArea(informationViewController* centre, int count = 1)
    {
        const QRectF table = UserInput::frameInWindow(centre->MSGTableView());
        return QRectF(table.topLeft(), QSizeF(table.width(), count * informationViewController::kRowHeight));
    }
    static int storedMessages()
    {
        return int(HelpMsg::getAllHelpMsgs().value_or(std::vector<HelpMsg>{}).size());
    }
    // The row of the message with the text, -1 when the centre lists none.
    static int messageRow(informationViewController* centre, const QString& shown)
    {
        for (int row = centre->messageList().alarmCount(); row < rows(centre); ++row)
            if (rowText(centre, row, "Text") == shown)
                return row;
        return -1;
    }

    void openRow(informationViewController* centre, int row)
    {
        tapWhenReachable(cell(centre, row));
        ASSERT_TRUE(waitFor([&] { return detailsOnTop() != nullptr; }, kWaitMs));
        settle();
    }
    void leaveDetails()
    {
        tapWhenReachable(barButton(false));
        ASSERT_TRUE(waitFor([&] { return detailsOnTop() == nullptr && centreOnTop() != nullptr; }, kWaitMs));
        settle();
    }

    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
    cloudstandin::PublicPages pages{standin};
};

TEST_F(MessageCentreRoadTest, TheTabFetchesOnceShowsTheStoreOnCancelAndRefreshesWhenTheFetchEnds)
{
    mainMenuViewController* menu = logIn("en");
    ASSERT_TRUE(menu);
    ASSERT_NO_FATAL_FAILURE(fillStoreAndService());

    // First appearance: the overlay and exactly one request, held by the service.
    tapWhenReachable(menu->tabButtons()[2]);
    informationViewController* centre = centreOnTop();
    ASSERT_TRUE(centre);
    ASSERT_TRUE(centre->isEnglishtVersion());
    ASSERT_TRUE(waitFor([&] { return overlayShown() && requestsTo(kMessagePath).size() == 1; }, kWaitMs));
    EXPECT_EQ(requestsTo(kMessagePath)[0].field("session").empty(), false);
    // The tab form: Edit on the right, no back button, the table clear of the menu's tab bar.
    EXPECT_EQ(barButton(false), nullptr);
    ASSERT_TRUE(barButton(true));
    EXPECT_EQ(barButton(true)->objectName(), "editButton");
    QWidget* table = centre->MSGTableView();
    const QWidget* tabBar = menu->tabButtons()[0];
    EXPECT_NEAR(table->mapTo(app->window(), QPoint(0, table->height())).y(), tabBar->mapTo(app->window(), QPoint(0, 0)).y(), 1);

    // Cancelling the overlay shows what the store holds at once: the alarms, then the kept message.
    tapWhenReachable(shownCancelButton());
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && rows(centre) == 3; }, kWaitMs));
    EXPECT_EQ(rowText(centre, 0, "Title"), text("ACAlarm"));
    EXPECT_EQ(rowText(centre, 0, "Text"), text("ariconBadTelPhone").arg("Living room", QString::fromStdString(*FaultCodeTable::text("50e00a"))));
    EXPECT_EQ(rowText(centre, 1, "Text"), text("ariconBadTelPhone").arg("Kitchen", QString::fromStdString(*FaultCodeTable::text("50e000"))));
    EXPECT_EQ(rowText(centre, 2, "Title"), QString::fromStdString(centre->messageList().messageAt(2).value_or(HelpMsg{}).msgTitle()));
    EXPECT_EQ(rowText(centre, 2, "Text"), "New filters  are in the shop");
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(unreadMarked(centre, row)) << row;

    // The fetch ends: every centre reads the store again, the fetched messages after the rest.
    gate->release();
    ASSERT_TRUE(waitFor([&] { return rows(centre) == 5; }, kWaitMs));
    EXPECT_EQ(centre->messageList().alarmCount(), 2);
    EXPECT_EQ(rowText(centre, 3, "Text"), "Your unit was serviced");
    EXPECT_EQ(rowText(centre, 4, "Text"), kMarkup);  // markup shows as its text
    EXPECT_EQ(rowText(centre, 4, "Time"), "2026-12-02 11:30:00");
    EXPECT_TRUE(unreadMarked(centre, 4));
    settle();
    saveScreenshot(app->window(), "message_centre_tab");

    // A second appearance of the tab, and a new centre pushed as the control screens push it:
    // no overlay, no request, the same lists.
    tapWhenReachable(menu->tabButtons()[0]);
    settle();
    tapWhenReachable(menu->tabButtons()[2]);
    settle();
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(rows(centre), 5);
    navigation()->pushViewController(app->menuScreens().information(), true);
    ASSERT_TRUE(waitFor([&] { return top<informationViewController>() != nullptr; }, kWaitMs));
    settle();
    informationViewController* pushed = top<informationViewController>();
    EXPECT_FALSE(pushed->isEnglishtVersion());
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(rows(pushed), 5);
    // The pushed form has a back button, and the table takes the whole height.
    ASSERT_TRUE(barButton(false));
    EXPECT_DOUBLE_EQ(pushed->MSGTableView()->height(), pushed->view()->height());
    saveScreenshot(app->window(), "message_centre_pushed");
    tapWhenReachable(barButton(false));
    ASSERT_TRUE(waitFor([&] { return menuOnTop() != nullptr; }, kWaitMs));
    settle();
    EXPECT_EQ(requestsTo(kMessagePath).size(), 1u);
}

TEST_F(MessageCentreRoadTest, MessagesDeleteInEditModeAndOnTheirPageAfterAConfirmationAlarmsNever)
{
    ASSERT_NO_FATAL_FAILURE(openFilledCentre("zh-Hans"));
    informationViewController* centre = centreOnTop();
    ASSERT_EQ(requestsTo(kMessagePath).size(), 1u);
    ASSERT_EQ(storedMessages(), 3);

    // Edit mode: only message rows carry the delete control; a message goes for good.
    tapWhenReachable(barButton(true));
    ASSERT_TRUE(centre->MSGTableView()->isEditing());
    ASSERT_TRUE(barButton(true));
    EXPECT_EQ(barButton(true)->objectName(), "finishButton");
    for (int row = 0; row < 2; ++row)
        EXPECT_FALSE(cell(centre, row)->showsEditingControl()) << row;
    for (int row = 2; row < 5; ++row)
        EXPECT_TRUE(cell(centre, row)->showsEditingControl()) << row;
    const QString serviced = rowText(centre, 3, "Text");
    ASSERT_EQ(serviced, "Your unit was serviced");
    tapWhenReachable(cell(centre, 3)->editingControl());
    ASSERT_TRUE(waitFor([&] { return cell(centre, 3)->isShowingDeleteConfirmation(); }, kWaitMs));
    settle();
    saveScreenshot(app->window(), "message_centre_delete");
    tapWhenReachable(cell(centre, 3)->deleteConfirmationButton());
    ASSERT_TRUE(waitFor([&] { return rows(centre) == 4; }, kWaitMs));
    settle();
    saveScreenshot(app->window(), "message_centre_after_delete");
    EXPECT_EQ(storedMessages(), 2);
    EXPECT_EQ(messageRow(centre, serviced), -1);
    EXPECT_EQ(centre->messageList().alarmCount(), 2);
    tapWhenReachable(barButton(true));
    EXPECT_FALSE(centre->MSGTableView()->isEditing());
    EXPECT_EQ(barButton(true)->objectName(), "editButton");
    settle();

    // An alarm's page marks it read and offers no delete.
    ASSERT_TRUE(unreadMarked(centre, 0));
    openRow(centre, 0);
    ASSERT_TRUE(detailsOnTop()->isAlarmPage());
    EXPECT_EQ(barButton(true), nullptr);
    EXPECT_EQ(detailsOnTop()->labelForTitle()->text(), QString::fromStdString(*FaultCodeTable::text("50e00a")));
    saveScreenshot(app->window(), "message_details_alarm");
    leaveDetails();
    EXPECT_FALSE(unreadMarked(centre, 0));
    EXPECT_TRUE(unreadMarked(centre, 1));

    // The kept message shows its icon inline, fetched from its web address.
    const int withIcon = 2;
    ASSERT_TRUE(unreadMarked(centre, withIcon));
    openRow(centre, withIcon);
    InformationDetailsViewController* details = detailsOnTop();
    ASSERT_FALSE(details->isAlarmPage());
    ASSERT_TRUE(waitFor([&] { return details->webView()->pictures().size() == 1; }, kWaitMs));
    EXPECT_EQ(pages.hits(kIconPath), 1);
    settle();
    saveScreenshot(app->window(), "message_details_icon");
    leaveDetails();
    EXPECT_FALSE(unreadMarked(centre, withIcon));

    // The message with markup: its page shows the text; cancel keeps it, sure deletes it.
    const int marked = messageRow(centre, kMarkup);
    ASSERT_GE(marked, 2);
    openRow(centre, marked);
    // The page is read off the main thread; it shows when read.
    EXPECT_TRUE(waitFor([&] { return detailsOnTop()->webView()->textView()->toPlainText().contains(kMarkup); }, kWaitMs));
    tapWhenReachable(barButton(true));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    tapWhenReachable(onlyAlert()->buttonAtIndex(0));  // cancel
    ASSERT_TRUE(waitFor([&] { return onlyAlert() == nullptr; }, kWaitMs));
    ASSERT_TRUE(detailsOnTop());
    leaveDetails();
    EXPECT_EQ(rows(centre), 4);
    EXPECT_EQ(storedMessages(), 2);

    openRow(centre, marked);
    tapWhenReachable(barButton(true));
    ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
    tapWhenReachable(onlyAlert()->buttonAtIndex(1));  // sure
    ASSERT_TRUE(waitFor([&] { return detailsOnTop() == nullptr && centreOnTop() == centre; }, kWaitMs));
    settle();
    EXPECT_EQ(rows(centre), 3);
    EXPECT_EQ(storedMessages(), 1);
    EXPECT_EQ(rowText(centre, 2, "Text"), "New filters  are in the shop");
    EXPECT_EQ(requestsTo(kMessagePath).size(), 1u);
}

// Edit mode moves a row's texts right by the delete control's room: the date still ends where it
// ends outside edit mode, clear of the screen's edge. A row's delete button takes room of its
// own: the row's title and text end before it, and the arrow and the date make way for it.
TEST_F(MessageCentreRoadTest, InEditModeTheDateStaysClearOfTheEdgeAndNoTextLiesUnderTheDeleteButton)
{
    ASSERT_NO_FATAL_FAILURE(openFilledCentre("en"));
    informationViewController* centre = centreOnTop();
    auto rowLabel = [&](int row, const char* name) { return cell(centre, row)->findChild<Label*>(QString("row") + name); };
    const double dateEnd = UserInput::frameInWindow(rowLabel(3, "Time")).right();

    tapWhenReachable(barButton(true));
    ASSERT_TRUE(centre->MSGTableView()->isEditing());
    settle();
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_LE(UserInput::frameInWindow(rowLabel(row, "Time")).right(), dateEnd + 0.5);
        EXPECT_LE(UserInput::frameInWindow(rowLabel(row, "Text")).right(), dateEnd + 0.5);
    }
    EXPECT_TRUE(textFits(app->window()));

    tapWhenReachable(cell(centre, 3)->editingControl());
    ASSERT_TRUE(waitFor([&] { return cell(centre, 3)->isShowingDeleteConfirmation(); }, kWaitMs));
    settle();
    const QRectF button = UserInput::frameInWindow(cell(centre, 3)->deleteConfirmationButton());
    EXPECT_FALSE(rowLabel(3, "Text")->text().isEmpty());
    for (const char* name : {"Title", "Text"}) {
        SCOPED_TRACE(name);
        Label* label = rowLabel(3, name);
        ASSERT_TRUE(label->isVisible());
        // The start of its whole text, and enough of it to tell the message.
        const QString shown = QString(label->text()).replace('\n', ' ').section(QString::fromUtf8("…"), 0, 0);
        EXPECT_TRUE(rowText(centre, 3, name).startsWith(shown)) << shown.toStdString();
        EXPECT_GE(label->text().size(), std::min<qsizetype>(8, label->toolTip().size())) << label->text().toStdString();
        EXPECT_LE(UserInput::frameInWindow(label).right(), button.left());
    }
    EXPECT_FALSE(rowLabel(3, "Time")->isVisible());
    EXPECT_FALSE(cell(centre, 3)->findChild<ImageView*>("rowArrow")->isVisible());
    EXPECT_TRUE(textFits(app->window()));
    saveScreenshot(app->window(), "message_centre_delete_button");

    // Without the button the row is whole again.
    tapWhenReachable(cell(centre, 3)->editingControl());
    ASSERT_TRUE(waitFor([&] { return !cell(centre, 3)->isShowingDeleteConfirmation(); }, kWaitMs));
    settle();
    EXPECT_TRUE(cell(centre, 3)->findChild<ImageView*>("rowArrow")->isVisible());
    EXPECT_TRUE(rowLabel(3, "Time")->isVisible());
    EXPECT_NEAR(UserInput::frameInWindow(rowLabel(3, "Time")).right(), dateEnd, 0.5);
}

// An alarm's page: beside the unit and the fault, outside the Chinese interface a bare code such
// as "F1", it says where the code is explained; its text, like a message's, keeps off the rim
// (the title and the date keep their own place at the page's left).
TEST_F(MessageCentreRoadTest, AnAlarmsPageSaysWhereItsCodeIsExplainedAndPagesKeepTheirTextOffTheEdge)
{
    constexpr double kSideMargin = 12;
    ASSERT_TRUE(logIn("en"));
    const std::string mac = manager()->airconArr().front().front()->WiFiMac();
    ASSERT_TRUE(AlarmTbl::addAlarmInfo("50e002", mac, "Living room"));
    ASSERT_TRUE(HelpMsgTble::addContent("Your unit was serviced", "", kAccount, ""));
    navigation()->pushViewController(app->menuScreens().information(), true);
    ASSERT_TRUE(waitFor([&] { return centreOnTop() && rows(centreOnTop()) == 2 && !overlayShown(); }, kWaitMs));
    settle();
    informationViewController* centre = centreOnTop();

    openRow(centre, 0);
    ASSERT_TRUE(detailsOnTop()->isAlarmPage());
    EXPECT_EQ(detailsOnTop()->labelForTitle()->text(), "F1");
    const QString body = detailsOnTop()->labelForMessage()->text();
    EXPECT_TRUE(body.contains("Living room: F1")) << body.toStdString();
    EXPECT_TRUE(body.contains("manual")) << body.toStdString();
    const QRectF textArea = UserInput::frameInWindow(detailsOnTop()->labelForMessage());
    QRect ink = DrawnScreen::inkBounds(textArea, 80);
    EXPECT_GE(ink.left(), textArea.left() + kSideMargin) << ink.left();
    saveScreenshot(app->window(), "message_details_alarm_code");
    leaveDetails();

    openRow(centre, 1);
    ASSERT_FALSE(detailsOnTop()->isAlarmPage());
    WebView* page = detailsOnTop()->webView();
    EXPECT_TRUE(waitFor([&] { return page->textView()->toPlainText().contains("Your unit was serviced"); }, kWaitMs));
    const QRectF pageArea = UserInput::frameInWindow(page);
    EXPECT_TRUE(waitFor([&] {
        ink = DrawnScreen::inkBounds(pageArea, 80);
        return !ink.isEmpty();
    }, kWaitMs));
    EXPECT_GE(ink.left(), pageArea.left() + kSideMargin) << ink.left();
    leaveDetails();
}

TEST_F(MessageCentreRoadTest, AnEmptyCentreIsAnEmptyTableAndLongRowsEndInAnEllipsisClearOfTheDateAndTheArrow)
{
    mainMenuViewController* menu = logIn("en");
    ASSERT_TRUE(menu);
    // Nothing in the store, nothing waiting on the service: an empty table and no words on it.
    tapWhenReachable(menu->tabButtons()[2]);
    informationViewController* centre = centreOnTop();
    ASSERT_TRUE(centre);
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && !requestsTo(kMessagePath).empty(); }, kWaitMs));
    settle();
    EXPECT_EQ(rows(centre), 0);
    EXPECT_EQ(shownTexts(centre), QStringList());
    // Nothing drawn on it once the wait overlay has faded out.
    EXPECT_TRUE(waitFor([&] { return DrawnScreen::inkPixels(rowsArea(centre, 5)) == 0; }, kWaitMs));
    // The Edit button still works on it.
    tapWhenReachable(barButton(true));
    EXPECT_TRUE(centre->MSGTableView()->isEditing());
    tapWhenReachable(barButton(true));
    EXPECT_FALSE(centre->MSGTableView()->isEditing());
    saveScreenshot(app->window(), "message_centre_empty");
    EXPECT_TRUE(textFits(app->window()));

    // A message with a long title and a long text: the row shows the start of each, ending in
    // an ellipsis, the title clear of the date and the date clear of the arrow.
    const std::string title = "Service visit for the living room unit next week";
    const std::string body = "Our technician will clean the filters, check the refrigerant and measure the air flow "
                             "of every unit in your home; please keep the rooms free for about an hour.";
    ASSERT_TRUE(HelpMsgTble::addAlarmInfo(title + "," + body, "2026-12-03 09:15:00", kAccount));
    centre->UpdateData();
    ASSERT_TRUE(waitFor([&] { return rows(centre) == 1; }, kWaitMs));
    settle();
    TableViewCell* row = cell(centre, 0);
    ASSERT_TRUE(row);
    auto* titleLabel = row->findChild<Label*>("rowTitle");
    auto* bodyLabel = row->findChild<Label*>("rowText");
    auto* timeLabel = row->findChild<Label*>("rowTime");
    auto* arrow = row->findChild<ImageView*>("rowArrow");
    ASSERT_TRUE(titleLabel && bodyLabel && timeLabel && arrow);
    EXPECT_TRUE(titleLabel->text().endsWith(QString::fromUtf8("…")));
    EXPECT_TRUE(QString::fromStdString(title).startsWith(titleLabel->text().chopped(1)));
    EXPECT_TRUE(bodyLabel->text().endsWith(QString::fromUtf8("…")));
    EXPECT_LE(bodyLabel->text().count('\n'), 1);
    EXPECT_EQ(timeLabel->text(), "2026-12-03 09:15:00");
    const QRectF titleArea = UserInput::frameInWindow(titleLabel);
    const QRectF timeArea = UserInput::frameInWindow(timeLabel);
    const QRectF arrowArea = UserInput::frameInWindow(arrow);
    const double timeTextLeft = timeArea.right() - QFontMetricsF(timeLabel->font()).horizontalAdvance(timeLabel->text());
    EXPECT_LE(titleArea.left() + QFontMetricsF(titleLabel->font()).horizontalAdvance(titleLabel->text()), timeTextLeft);
    EXPECT_LE(timeArea.right(), arrowArea.left() - 4);
    EXPECT_LE(UserInput::frameInWindow(bodyLabel).right(), arrowArea.left());
    // The date's ink stops short of the arrow's.
    const QRect dateInk = DrawnScreen::inkBounds(QRectF(timeArea.left(), timeArea.top(), arrowArea.left() - timeArea.left(),
                                                        timeArea.height()), 40);
    EXPECT_LT(dateInk.right(), arrowArea.left() - 2);
    saveScreenshot(app->window(), "message_centre_long_row");
    EXPECT_TRUE(textFitsInAllLanguages(
        [&]() -> QWidget* {
            navigation()->pushViewController(app->menuScreens().information(), false);
            settle();
            return app->window();
        },
        [&] {
            navigation()->popViewController(false);
            settle();
        },
        "message_centre_long_row"));
}

// The two ways to delete a message, each in a language of the tab.
struct LastDeletion {
    const char* language;
    bool fromItsPage;  // its page's Delete; otherwise the table's edit mode
};

class MessageCentreLastDeletionTest : public MessageCentreRoadTest,
                                      public ::testing::WithParamInterface<LastDeletion> {};

TEST_P(MessageCentreLastDeletionTest, TheLastMessageDeletedLeavesAnEmptyTableThatStaysEmptyWhenTheTabComesBack)
{
    mainMenuViewController* menu = logIn(GetParam().language);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(HelpMsgTble::addContent("Filters,Time to clean the filters", "", kAccount, "F1"));
    tapWhenReachable(menu->tabButtons()[2]);
    informationViewController* centre = centreOnTop();
    ASSERT_TRUE(centre);
    ASSERT_TRUE(waitFor([&] { return !overlayShown() && rows(centre) == 1; }, kWaitMs));
    settle();
    ASSERT_EQ(rowText(centre, 0, "Text"), "Time to clean the filters");
    ASSERT_GT(DrawnScreen::inkPixels(rowsArea(centre)), 30);

    if (GetParam().fromItsPage) {
        openRow(centre, 0);
        tapWhenReachable(barButton(true));
        ASSERT_TRUE(waitFor([&] { return onlyAlert() != nullptr; }, kWaitMs));
        tapWhenReachable(onlyAlert()->buttonAtIndex(1));  // sure
        ASSERT_TRUE(waitFor([&] { return detailsOnTop() == nullptr && centreOnTop() == centre; }, kWaitMs));
    } else {
        tapWhenReachable(barButton(true));
        ASSERT_TRUE(centre->MSGTableView()->isEditing());
        tapWhenReachable(cell(centre, 0)->editingControl());
        ASSERT_TRUE(waitFor([&] { return cell(centre, 0)->isShowingDeleteConfirmation(); }, kWaitMs));
        tapWhenReachable(cell(centre, 0)->deleteConfirmationButton());
    }
    ASSERT_TRUE(waitFor([&] { return rows(centre) == 0; }, kWaitMs));
    settle();
    EXPECT_EQ(storedMessages(), 0);
    // The row is gone from the screen at once: no cell, no text, nothing drawn where it was.
    EXPECT_EQ(shownCells(centre), 0);
    EXPECT_EQ(shownTexts(centre), QStringList());
    EXPECT_EQ(DrawnScreen::inkPixels(rowsArea(centre)), 0);
    saveScreenshot(app->window(), QString("message_centre_last_deleted_%1").arg(GetParam().language));

    // Another tab and back: still an empty table, and where the row was a tap opens nothing.
    if (centre->MSGTableView()->isEditing())
        tapWhenReachable(barButton(true));
    tapWhenReachable(menu->tabButtons()[0]);
    settle();
    tapWhenReachable(menu->tabButtons()[2]);
    ASSERT_TRUE(waitFor([&] { return centreOnTop() == centre && !overlayShown(); }, kWaitMs));
    settle();
    EXPECT_EQ(rows(centre), 0);
    EXPECT_EQ(shownCells(centre), 0);
    EXPECT_EQ(DrawnScreen::inkPixels(rowsArea(centre)), 0);
    UserInput::tap(rowsArea(centre).center());
    settle();
    EXPECT_EQ(detailsOnTop(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, MessageCentreLastDeletionTest,
                         ::testing::Values(LastDeletion{"fr", false}, LastDeletion{"ru", true}),
                         [](const ::testing::TestParamInfo<LastDeletion>& info) {
                             return std::string(info.param.fromItsPage ? "ItsPage_" : "EditMode_") + info.param.language;
                         });

TEST_F(MessageCentreRoadTest, ALongListScrolledFarDownShowsItsOwnRowsAndKeepsThemThroughADeletionAndARefresh)
{
    ASSERT_TRUE(logIn("en"));
    ASSERT_NO_FATAL_FAILURE(fillStoreAndService());
    // Rows 0 and 1 the alarms, 2 the kept message, then the long list, then the fetched two.
    constexpr int kEntries = 200;
    constexpr int kFirstEntryRow = 3;
    auto entryId = [](int entry) { return "L" + std::to_string(1000 + entry); };
    for (int entry = 0; entry < kEntries; ++entry)
        ASSERT_TRUE(HelpMsgTble::addContent("Notice,Entry " + std::to_string(entry), "", kAccount, entryId(entry)));
    ASSERT_TRUE(HelpMsgTble::setRead(entryId(152), kAccount));
    gate->release();
    navigation()->pushViewController(app->menuScreens().information(), true);
    ASSERT_TRUE(waitFor([&] { return centreOnTop() && rows(centreOnTop()) == kEntries + 5 && !overlayShown(); }, kWaitMs));
    settle();
    informationViewController* centre = centreOnTop();
    TableView* table = centre->MSGTableView();

    // The entry each row shows, counted from the first of the long list, and those read.
    std::set<int> deletedEntries;
    std::set<int> readEntries = {152};
    auto entryOfRow = [&](int row) {
        int entry = row - kFirstEntryRow;
        for (const int deleted : deletedEntries)  // in ascending order
            entry += deleted <= entry ? 1 : 0;
        return entry;
    };
    // Every row on screen shows its own entry, with its own unread mark.
    auto rowsOnScreenAreRight = [&]() -> ::testing::AssertionResult {
        const double top = table->contentOffset().y();
        int checked = 0;
        for (int row = 0; row < rows(centre); ++row) {
            const QRectF frame = table->rectForRowAtIndexPath({0, row});
            if (frame.bottom() <= top || frame.top() >= top + table->height())
                continue;
            // After the long list, the two messages the fetch brought.
            const int entry = entryOfRow(row);
            const QString expected = entry < kEntries ? QString("Entry %1").arg(entry)
                                                      : entry == kEntries ? QString("Your unit was serviced") : QString(kMarkup);
            if (rowText(centre, row, "Text") != expected)
                return ::testing::AssertionFailure() << "row " << row << " shows " << rowText(centre, row, "Text").toStdString()
                                                     << ", not " << expected.toStdString();
            if (unreadMarked(centre, row) == (readEntries.count(entryOfRow(row)) > 0))
                return ::testing::AssertionFailure() << "row " << row << " has the wrong unread mark";
            ++checked;
        }
        if (checked < 5)
            return ::testing::AssertionFailure() << "only " << checked << " rows on screen";
        return ::testing::AssertionSuccess();
    };

    // Dragged up, a screen at a time, until row 150 is at the top.
    ASSERT_TRUE(UserInput::waitUntilReachable(cell(centre, 0)));
    const int target = kFirstEntryRow + 147;
    for (int drags = 0; table->contentOffset().y() < table->rectForRowAtIndexPath({0, target}).top() && drags < 100; ++drags) {
        UserInput::drag(UserInput::pointIn(table, {160, table->height() - 40.0}), UserInput::pointIn(table, {160, 60}));
        settle();
    }
    ASSERT_GE(table->contentOffset().y(), table->rectForRowAtIndexPath({0, target}).top());
    ASSERT_LT(table->contentOffset().y(), table->rectForRowAtIndexPath({0, kEntries}).top());
    EXPECT_TRUE(rowsOnScreenAreRight());
    // Cells only for the screen and a short margin; pages of rows only around them.
    EXPECT_LE(int(table->visibleCells().size()), int(2 * table->height() / informationViewController::kRowHeight) + 2);
    EXPECT_LE(centre->messageList().pagesHeld(), 2 * MessageCentreList::kPagesKept);
    saveScreenshot(app->window(), "message_centre_far_down");

    // A row on screen deleted in edit mode: the list stays where it was, the rows below move up one.
    const double offset = table->contentOffset().y();
    const int deletedRow = int(offset / informationViewController::kRowHeight) + 2;
    ASSERT_EQ(rowText(centre, deletedRow, "Text"), QString("Entry %1").arg(entryOfRow(deletedRow)));
    tapWhenReachable(barButton(true));
    ASSERT_TRUE(table->isEditing());
    tapWhenReachable(cell(centre, deletedRow)->editingControl());
    ASSERT_TRUE(waitFor([&] { return cell(centre, deletedRow)->isShowingDeleteConfirmation(); }, kWaitMs));
    tapWhenReachable(cell(centre, deletedRow)->deleteConfirmationButton());
    ASSERT_TRUE(waitFor([&] { return rows(centre) == kEntries + 4; }, kWaitMs));
    deletedEntries.insert(entryOfRow(deletedRow));
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), offset);
    EXPECT_TRUE(rowsOnScreenAreRight());
    EXPECT_EQ(storedMessages(), kEntries + 2);
    tapWhenReachable(barButton(true));
    settle();

    // A row opened and left: the centre reads the store again in the same place, the row now read.
    const int opened = deletedRow + 1;
    openRow(centre, opened);
    leaveDetails();
    readEntries.insert(entryOfRow(opened));
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), offset);
    EXPECT_FALSE(unreadMarked(centre, opened));
    EXPECT_TRUE(rowsOnScreenAreRight());

    // A message far below deleted elsewhere while the list holds its place: scrolled to, the list
    // is read again and shows the rows the store holds.
    ASSERT_TRUE(HelpMsgTble::delAlarmInfo(entryId(195), kAccount));
    const double end = table->contentSize().height() - table->height();
    for (int drags = 0; table->contentOffset().y() < end - 1 && drags < 100; ++drags) {
        UserInput::drag(UserInput::pointIn(table, {160, table->height() - 40.0}), UserInput::pointIn(table, {160, 60}));
        settle();
    }
    deletedEntries.insert(195);
    EXPECT_TRUE(waitFor([&] { return rows(centre) == kEntries + 3 && rowsOnScreenAreRight(); }, kWaitMs));
    EXPECT_TRUE(rowsOnScreenAreRight());
}

TEST_F(MessageCentreRoadTest, TheCentreAndItsPagesFitTheirTextsInAllSixLanguages)
{
    ASSERT_TRUE(logIn("en"));
    ASSERT_NO_FATAL_FAILURE(fillStoreAndService());
    gate->release();
    // The first centre fetches; the ones the check makes only read the store.
    navigation()->pushViewController(app->menuScreens().information(), false);
    ASSERT_TRUE(waitFor([&] { return centreOnTop() && rows(centreOnTop()) == 5 && !overlayShown(); }, kWaitMs));
    navigation()->popViewController(false);
    settle();
    // The centre alone (-1), an alarm's page (row 0) and a message's page (row 4).
    for (int row : {-1, 0, 4}) {
        SCOPED_TRACE(row);
        auto show = [&]() -> QWidget* {
            navigation()->pushViewController(app->menuScreens().information(), false);
            settle();
            informationViewController* centre = centreOnTop();
            if (!centre || rows(centre) != 5)
                return nullptr;
            if (row >= 0) {
                openRow(centre, row);
                settle();
            }
            return app->window();
        };
        auto takeDown = [&] {
            if (detailsOnTop())
                navigation()->popViewController(false);
            navigation()->popViewController(false);
            settle();
        };
        EXPECT_TRUE(textFitsInAllLanguages(show, takeDown, row < 0 ? "message_centre_page" : row == 0 ? "alarm_details_page" : "message_details_page"));
    }
}

}  // namespace
