// The control tab's gestures as a user makes them: sideways swipes turn the group pages (the
// manager switches group and the page turns after the new unit's answer; the last page adds a
// group without any unit traffic), an upward swipe pulls up the unit list, where another unit
// is focused after its answer and a cancelled wait restores the previous one.
#include "ControlScreenFixture.h"
#include "DrawnScreen.h"

#include "attemperation/addGroupViewController.h"
#include "attemperation/airGrayViewController.h"
#include "attemperation/powerBtnViewController.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "shell/commonPagecontrol.h"

#include "basic/Aircon.h"
#include "util/StringAdditions.h"

#include <QRegularExpression>

namespace {

using homeroad::text;

class ControlPagingTest : public ControlScreenTest {
protected:
    // The living room's second unit and the bedroom unit do not answer the LAN search: the
    // app reaches them through the relay, where a status query waits for the unit's answer (a
    // unit on the LAN reports by itself, and its refresh comes at once).
    std::vector<BoundUnit> home() const override
    {
        std::vector<BoundUnit> units = homeroad::kHome;
        units[1].onLan = false;
        units[2].onLan = false;
        return units;
    }
    attemperationMainViewController* ready()
    {
        attemperationMainViewController* screen = logInToControl();
        EXPECT_TRUE(screen && waitFor([&] { return onUnitPage(screen) && screen->isIndicatorHidden(); }));
        return screen;
    }
    static bool onUnitPage(attemperationMainViewController* screen)
    {
        return screen->currentViewType() == attemperationMainViewController::kPoweredOnView
               || screen->currentViewType() == attemperationMainViewController::kPoweredOffView;
    }
    // A finger across the middle of the page.
    static void swipe(attemperationMainViewController* screen, bool left)
    {
        ASSERT_TRUE(UserInput::waitUntilReachable(screen->pageController()->parentWidget()));
        const QPointF a = UserInput::pointIn(screen->view(), {270, 150});
        const QPointF b = UserInput::pointIn(screen->view(), {50, 160});
        left ? UserInput::drag(a, b) : UserInput::drag(b, a);
    }
    static void swipeUp(attemperationMainViewController* screen)
    {
        UserInput::drag(UserInput::pointIn(screen->view(), {160, 330}), UserInput::pointIn(screen->view(), {165, 120}));
    }
    size_t allMessages() const
    {
        size_t n = 0;
        for (const auto& unit : unitStandIns)
            n += unit->receivedMessages().size();
        return n;
    }
    // Makes the living room (two units) the current group, through the swipes.
    void turnToGroupOfTwo(attemperationMainViewController* screen)
    {
        if (manager()->airconArr().at(size_t(manager()->currentGroupIndex())).size() == 2)
            return;
        const int target = manager()->airconArr().front().size() == 2 ? 0 : 1;
        swipe(screen, target > screen->currentPageIndex());
        ASSERT_TRUE(waitFor([&] { return screen->currentPageIndex() == target && screen->isIndicatorHidden(); }, kWaitMs));
    }
};

TEST_F(ControlPagingTest, SwipesSwitchTheGroupTurnThePageAfterTheAnswerAndEndOnTheAddGroupPage)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    // Back to the first page if the login left another group current.
    while (screen->currentPageIndex() > 0) {
        const int page = screen->currentPageIndex();
        swipe(screen, false);
        ASSERT_TRUE(waitFor([&] { return screen->currentPageIndex() == page - 1 && screen->isIndicatorHidden(); }, kWaitMs));
    }
    // A swipe right on the first page does nothing.
    const size_t quiet = allMessages();
    swipe(screen, false);
    EXPECT_EQ(screen->currentPageIndex(), 0);
    EXPECT_TRUE(screen->isIndicatorHidden());

    // A swipe left: the manager switches to the next group and asks its focused unit, which
    // is reached through the relay when it is not the living room's first unit.
    const auto nextUnit = manager()->airconArr().at(1).front();
    const size_t sent = unitAt(nextUnit->WiFiMac().c_str()).receivedMessages().size();
    swipe(screen, true);
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kGroupSwitch);
    EXPECT_FALSE(screen->isIndicatorHidden());
    ASSERT_TRUE(waitFor([&] { return unitAt(nextUnit->WiFiMac().c_str()).receivedMessages().size() > sent; }, kWaitMs));
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden() && screen->currentPageIndex() == 1; }, kWaitMs));
    EXPECT_EQ(manager()->currentGroupIndex(), 1);
    EXPECT_EQ(screen->pageController()->currentPage(), 1);
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_TRUE(onUnitPage(screen));
    (void)quiet;

    // The last page adds a group: shown at once, nothing reaches a unit, the group stays.
    const size_t before = allMessages();
    swipe(screen, true);
    ASSERT_TRUE(waitFor([&] { return screen->currentViewType() == attemperationMainViewController::kAddGroupView; }, kWaitMs));
    EXPECT_TRUE(shown(screen->addGroupPage()));
    EXPECT_TRUE(screen->isIndicatorHidden());
    EXPECT_EQ(screen->currentPageIndex(), 2);
    EXPECT_EQ(screen->pageController()->dotPictures().last(), "pagectrl_add_gray.png");
    EXPECT_EQ(manager()->currentGroupIndex(), 1);
    EXPECT_EQ(screen->titleViewController()->shownGroupName()->text(), text("newGroup"));
    EXPECT_FALSE(screen->powerButton()->isEnabled());
    // Nor does a swipe past the end or up on the add-group page.
    swipe(screen, true);
    swipeUp(screen);
    EXPECT_EQ(screen->currentPageIndex(), 2);
    EXPECT_TRUE(screen->isHideAirGrayView());
    drainMainQueue();
    EXPECT_EQ(allMessages(), before);

    // Back from the add-group page: the manager switches to the last group again.
    swipe(screen, false);
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kGroupSwitch);
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden() && screen->currentPageIndex() == 1 && onUnitPage(screen); }, kWaitMs));
}

// The pages a user rarely sees first are not built with the tab: the add-group page comes into
// being on the swipe that shows it, under the pager's dots and in reach of the finger, its
// button and caption drawn.
TEST_F(ControlPagingTest, TheAddGroupPageIsBuiltOnItsFirstShowingUnderThePager)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->addGroupPage(), nullptr);
    EXPECT_EQ(screen->noGroupPage(), nullptr);
    EXPECT_EQ(screen->alarmPage(), nullptr);

    const int last = screen->pageController()->numberOfPages() - 1;
    while (screen->currentPageIndex() < last) {
        const int page = screen->currentPageIndex();
        swipe(screen, true);
        ASSERT_TRUE(waitFor([&] { return screen->currentPageIndex() == page + 1 && screen->isIndicatorHidden(); }, kWaitMs));
    }
    ASSERT_TRUE(waitFor([&] { return shown(screen->addGroupPage()); }, kWaitMs));
    Button* add = screen->addGroupPage()->addGroupBtn();
    ASSERT_TRUE(UserInput::waitUntilReachable(add));
    settle();
    EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(add)), 50);
    auto* caption = screen->addGroupPage()->view()->findChild<Label*>("addGroupCaption");
    ASSERT_TRUE(caption);
    EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(caption)), 20);
    // The dots stand over the page, as over every page of the pager.
    commonPagecontrol* pager = screen->pageController();
    for (int dot = 0; dot < pager->dots().size(); ++dot) {
        SCOPED_TRACE(dot);
        EXPECT_GT(DrawnScreen::inkPixels(UserInput::frameInWindow(pager->dots().at(dot)).adjusted(-2, -2, 2, 2)), 5);
    }
    // Back on a unit's page and again on the add-group page: the same page, not another one.
    const QPointer<addGroupViewController> built = screen->addGroupPage();
    swipe(screen, false);
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden() && onUnitPage(screen); }, kWaitMs));
    EXPECT_FALSE(shown(built));
    swipe(screen, true);
    ASSERT_TRUE(waitFor([&] { return shown(screen->addGroupPage()); }, kWaitMs));
    EXPECT_EQ(screen->addGroupPage(), built.data());
}

// The add-group page leaves the group current: the bar's group button stays where it was,
// drawn with that group's name but disabled, so a tap on it opens nothing; back on the group's
// page it works again.
TEST_F(ControlPagingTest, TheAddGroupPageKeepsTheGroupButtonShownAndDisabled)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    const int last = screen->pageController()->numberOfPages() - 1;
    while (screen->currentPageIndex() < last - 1) {
        const int page = screen->currentPageIndex();
        swipe(screen, true);
        ASSERT_TRUE(waitFor([&] { return screen->currentPageIndex() == page + 1 && screen->isIndicatorHidden(); }, kWaitMs));
    }
    const QString groupName =
        QString::fromStdString(StringAdditions::changeLabelSystemGroupName(manager()->getCurrentGroupName().value_or("")));
    swipe(screen, true);
    ASSERT_TRUE(waitFor([&] { return shown(screen->addGroupPage()) && screen->isIndicatorHidden(); }, kWaitMs));
    settle();

    Button* group = screen->groupButton();
    ASSERT_TRUE(group);
    EXPECT_EQ(barItem()->rightBarButtonView(), group);
    EXPECT_TRUE(group->isVisible());
    const QRectF drawnAt = UserInput::frameInWindow(group);
    ASSERT_FALSE(drawnAt.isEmpty());
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(app->window()->size())).contains(drawnAt));
    EXPECT_GT(DrawnScreen::inkPixels(drawnAt), 50);
    EXPECT_EQ(group->titleLabel()->text(), groupName);
    EXPECT_FALSE(group->isEnabled());
    const std::size_t screens = navigation()->viewControllers().size();
    UserInput::tap(UserInput::frameInWindow(group).center());
    drainMainQueue();
    settle();
    EXPECT_EQ(navigation()->viewControllers().size(), screens);
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(shown(screen->addGroupPage()));

    swipe(screen, false);
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden() && onUnitPage(screen); }, kWaitMs));
    EXPECT_TRUE(screen->groupButton()->isVisible());
    EXPECT_TRUE(screen->groupButton()->isEnabled());
}

TEST_F(ControlPagingTest, TheUnitListFocusesAnotherUnitAfterItsAnswerAndCancelRestoresThePrevious)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    turnToGroupOfTwo(screen);
    swipeUp(screen);
    airGrayViewController* list = screen->unitList();
    ASSERT_TRUE(waitFor([&] { return list->isShowAirList() && UserInput::isReachable(list->attempBindV()); }, kWaitMs));
    EXPECT_FALSE(screen->isHideAirGrayView());
    EXPECT_FALSE(screen->powerButton()->isEnabled());
    EXPECT_FALSE(screen->groupButton()->isEnabled());

    // Two units stand centred: 86 points apart from (326 - 172) / 2.
    auto icon = [&](int i) { return list->attempScrollV()->findChild<Button*>(QString("unitIcon%1").arg(i)); };
    ASSERT_TRUE(icon(0) && icon(1));
    EXPECT_EQ(icon(0)->frame().x(), 77);
    EXPECT_EQ(icon(1)->frame().x(), 163);
    const auto group = manager()->airconArr().at(size_t(manager()->currentGroupIndex()));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list->attempScrollV()->findChild<Label*>(QString("unitName%1").arg(i))->text(),
                  QString::fromStdString(group[size_t(i)]->nickname()));

    // A tap on the focused unit does nothing.
    const int first = manager()->getIndexOfFocusedItem();
    UserInput::tap(icon(first));
    EXPECT_TRUE(screen->isIndicatorHidden());

    // The unit reached through the relay, and the one on the LAN.
    const int remote = group[0]->isLocalMachine() ? 1 : 0;
    const int local = 1 - remote;
    ASSERT_TRUE(group[size_t(local)]->isLocalMachine());
    ASSERT_FALSE(group[size_t(remote)]->isLocalMachine());
    if (first == remote) {
        // The unit on the LAN takes the focus with its own report.
        UserInput::tap(icon(local));
        ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden() && manager()->getIndexOfFocusedItem() == local; }, kWaitMs));
    }

    // Tapping the remote unit while it is silent, then cancelling: the previous focus returns.
    UnitStandIn& remoteUnit = unitAt(group[size_t(remote)]->WiFiMac().c_str());
    remoteUnit.setSilent(true);
    UserInput::tap(icon(remote));
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kFocusChange);
    EXPECT_EQ(manager()->getIndexOfFocusedItem(), remote);
    QWidget* cancel = overlayCancelButton();
    ASSERT_TRUE(cancel);
    UserInput::tap(cancel);
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_EQ(manager()->getIndexOfFocusedItem(), local);
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kIdle);
    EXPECT_EQ(icon(local)->imageForState(Control::Normal).name(),
              airGrayViewController::iconPicturesOf(*group[size_t(local)]).second);

    // Tapping it again when it answers: the wait, then the focus moves with its answer.
    remoteUnit.setSilent(false);
    UserInput::tap(icon(remote));
    EXPECT_FALSE(screen->isIndicatorHidden());
    EXPECT_EQ(screen->statusMachine(), attemperationMainViewController::kFocusChange);
    ASSERT_TRUE(waitFor([&] { return screen->isIndicatorHidden(); }, kWaitMs));
    EXPECT_EQ(manager()->getIndexOfFocusedItem(), remote);
    EXPECT_EQ(list->preSelectedIndex(), -1);
    EXPECT_EQ(icon(remote)->imageForState(Control::Normal).name(),
              airGrayViewController::iconPicturesOf(*group[size_t(remote)]).second);

    // The grey area lets the list down and gives the bar back.
    UserInput::tap(UserInput::pointIn(list->view(), {160, 40}));
    ASSERT_TRUE(waitFor([&] { return screen->isHideAirGrayView(); }, kWaitMs));
    EXPECT_FALSE(list->isShowAirList());
    EXPECT_TRUE(waitFor([&] { return screen->groupButton()->isEnabled(); }, kWaitMs));
}

// In the Chinese interface the assistant's speak button stands on the page's lower part. The
// unit list pulled up over that part lifts it to just above the list's strip, as it lifts the
// pager's dots, so that the list never lies over it; letting the list down lays it back.
TEST_F(ControlPagingTest, ThePulledUpUnitListLiftsTheSpeakButtonAboveItsStrip)
{
    setLanguage("zh-Hans");
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] { return screen->spiritView() && UserInput::isReachable(screen->spiritView()->speakBtn()); },
                        kWaitMs));
    QWidget* speak = screen->spiritView()->speakBtnView();
    const QRectF home = UserInput::frameInWindow(speak);

    swipeUp(screen);
    airGrayViewController* list = screen->unitList();
    ASSERT_TRUE(waitFor([&] { return list->isShowAirList() && UserInput::isReachable(list->attempBindV()); }, kWaitMs));
    const auto clearOfTheStrip = [&] {
        return UserInput::frameInWindow(speak).bottom() <= UserInput::frameInWindow(list->attempBindV()).top();
    };
    EXPECT_TRUE(waitFor(clearOfTheStrip, kWaitMs));
    EXPECT_TRUE(speak->isVisible());
    EXPECT_TRUE(UserInput::isReachable(screen->spiritView()->speakBtn()));
    EXPECT_EQ(UserInput::frameInWindow(speak).x(), home.x());
    settle();
    saveScreenshot(app->window(), "control_unit_list_speak_button");
    EXPECT_TRUE(textFits(app->window()));

    UserInput::tap(UserInput::pointIn(list->view(), {160, 40}));
    ASSERT_TRUE(waitFor([&] { return screen->isHideAirGrayView(); }, kWaitMs));
    EXPECT_TRUE(waitFor([&] { return UserInput::frameInWindow(speak) == home; }, kWaitMs));
    EXPECT_TRUE(UserInput::isReachable(screen->spiritView()->speakBtn()));
}

// The pulled-up list goes down again under a finger that drags the page above it downwards,
// wherever the finger is lifted: on the list's strip or on the tab bar below it.
TEST_F(ControlPagingTest, ADownwardDragOnThePageAboveLetsTheUnitListDown)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    airGrayViewController* list = screen->unitList();
    const QRectF tabBar = UserInput::frameInWindow(menuOnTop()->tabBarView());
    for (const double liftedAt : {-1.0, tabBar.center().y()}) {
        SCOPED_TRACE(liftedAt);
        swipeUp(screen);
        ASSERT_TRUE(waitFor([&] { return list->isShowAirList() && UserInput::isReachable(list->attempBindV()); }, kWaitMs));
        ASSERT_FALSE(screen->groupButton()->isEnabled());
        const QRectF strip = UserInput::frameInWindow(list->attempBindV());
        const QPointF from = UserInput::pointIn(list->view(), {160, 120});
        UserInput::drag(from, {from.x() + 5, liftedAt < 0 ? strip.center().y() : liftedAt});
        ASSERT_TRUE(waitFor([&] { return screen->isHideAirGrayView(); }, kWaitMs));
        EXPECT_FALSE(list->isShowAirList());
        EXPECT_TRUE(waitFor([&] { return screen->groupButton()->isEnabled(); }, kWaitMs));
    }
}

// With the unit list pulled up, the pager's dots stand above its strip, clear of the units'
// pictures and names; let down, they are back in their place.
class PagerOverUnitListTest : public ControlPagingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PagerOverUnitListTest, ThePagerDotsStandClearOfThePulledUpUnitList)
{
    setLanguage(GetParam());
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    turnToGroupOfTwo(screen);
    commonPagecontrol* pager = screen->pageController();
    const QRectF home = UserInput::frameInWindow(pager);
    swipeUp(screen);
    airGrayViewController* list = screen->unitList();
    ASSERT_TRUE(waitFor([&] { return list->isShowAirList() && UserInput::isReachable(list->attempBindV()); }, kWaitMs));
    // Risen: the dots end above the strip.
    const QRectF strip = UserInput::frameInWindow(list->attempBindV());
    ASSERT_TRUE(waitFor([&] { return UserInput::frameInWindow(pager).bottom() <= strip.top(); }, kWaitMs))
        << UserInput::frameInWindow(pager).bottom() << " " << strip.top();
    settle();
    saveScreenshot(Window::mainWindow(), QString("control_unit_list_pager_%1").arg(GetParam()));
    const QList<View*> dots = pager->findChildren<View*>(QRegularExpression("^pageDot"));
    ASSERT_EQ(dots.size(), pager->numberOfPages());
    const QList<QWidget*> pictures = list->attempScrollV()->findChildren<QWidget*>(QRegularExpression("^unit(Icon|Name)"));
    ASSERT_GE(pictures.size(), 4);
    for (View* dot : dots) {
        const QRectF drawn = UserInput::frameInWindow(dot);
        EXPECT_TRUE(UserInput::frameInWindow(screen->view()).contains(drawn));
        for (QWidget* picture : pictures)
            EXPECT_FALSE(drawn.intersects(UserInput::frameInWindow(picture)))
                << dot->objectName().toStdString() << " over " << picture->objectName().toStdString();
    }
    // Let down, the dots are back where they were.
    UserInput::tap(UserInput::pointIn(list->view(), {160, 40}));
    ASSERT_TRUE(waitFor([&] { return screen->isHideAirGrayView(); }, kWaitMs));
    EXPECT_TRUE(waitFor([&] { return UserInput::frameInWindow(pager) == home; }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Interfaces, PagerOverUnitListTest, ::testing::Values("zh-Hans", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "en" ? std::string("English") : std::string("Chinese");
                         });

// The current page's dot stays in sight where a clip's frame under the pager is pale, as the
// other dots do on its dark frames: it has a dark ring around its light face.
TEST_F(ControlPagingTest, TheCurrentPageDotShowsOnAPaleGround)
{
    attemperationMainViewController* screen = ready();
    ASSERT_TRUE(screen);
    commonPagecontrol* pager = screen->pageController();
    ASSERT_GT(pager->dots().size(), 1);
    // The pale sky of the cloud and heating clips, under the pager.
    auto* ground = new View(pager->frame(), pager->parentWidget());
    ground->setBackgroundColor(QColor(212, 219, 236));
    ground->stackUnder(pager);
    ground->show();
    settle();
    for (int page = 0; page < pager->dots().size(); ++page) {
        SCOPED_TRACE(page);
        pager->setCurrentPage(page);
        screen->resetPageControllerDotImg();
        settle();
        const QRectF dot = UserInput::frameInWindow(pager->dots().at(page)).adjusted(-2, -2, 2, 2);
        EXPECT_GT(DrawnScreen::inkPixels(dot), 5);
    }
    delete ground;
}

}  // namespace
