// The main control screen's gestures: left and right swipes turn the group pages (and make the
// next group current), an upward swipe pulls the current group's unit list up.
#include "attemperationMainViewController.h"

#include "ControlTimings.h"
#include "airGrayViewController.h"

#include "kit/Animations.h"
#include "kit/SwipeGestureRecognizer.h"
#include "kit/TapGestureRecognizer.h"
#include "kit/View.h"
#include "kit/ViewTransition.h"
#include "shell/commonPagecontrol.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

#include <algorithm>

namespace {
AirconMng* manager()
{
    return AppState::shared().pAirconMng();
}
}  // namespace

void attemperationMainViewController::addGestruesOther(View* target)
{
    auto* sideways = new SwipeGestureRecognizer(
        [this](GestureRecognizer* recognizer) {
            handleSwipeFrom(static_cast<SwipeGestureRecognizer*>(recognizer)->direction());
        },
        target);
    sideways->setDirection(SwipeGestureRecognizer::Right);
    target->addGestureRecognizer(sideways);
    auto* left = new SwipeGestureRecognizer(
        [this](GestureRecognizer* recognizer) {
            handleSwipeFrom(static_cast<SwipeGestureRecognizer*>(recognizer)->direction());
        },
        target);
    left->setDirection(SwipeGestureRecognizer::Left);
    target->addGestureRecognizer(left);
    auto* up = new SwipeGestureRecognizer([this](GestureRecognizer*) { handleSwipeUp(); }, target);
    up->setDirection(SwipeGestureRecognizer::Up);
    target->addGestureRecognizer(up);
}

void attemperationMainViewController::addGestruesPowerOn(View* target)
{
    addGestruesOther(target);
}

void attemperationMainViewController::addLandScapeGestrues(View* target)
{
    addGestruesOther(target);
    auto* tap = new TapGestureRecognizer([this](GestureRecognizer*) { OnAllAirConErrorClicked(); }, target);
    target->addGestureRecognizer(tap);
}

void attemperationMainViewController::handleSwipeFrom(int direction)
{
    if (m_statusMachine == kGroupSwitch) {
        Log::info("%s twice switch.", __func__);
        return;
    }
    m_nextPageIndex = direction == SwipeGestureRecognizer::Right ? m_currentPageIndex - 1 : m_currentPageIndex + 1;
    if (m_nextPageIndex < 0 || m_nextPageIndex >= m_pageController->numberOfPages()) {
        Log::info("%s nextPageIndex is in valid(%d).", __func__, m_nextPageIndex);
        return;
    }
    pageTurn();
}

void attemperationMainViewController::pageTurn()
{
    m_transitionFromRight = m_currentPageIndex < m_nextPageIndex;
    m_transitionPending = true;
    showIndicator();
    if (m_nextPageIndex == m_pageController->numberOfPages() - 1) {
        // The add-group page: the manager's current group stays as it is.
        startPageTransition();
        showViewOfTpye(kAddGroupView);
        finishedSwitchGroup();
        m_waitAirconResponse = false;
        hideIndicator();
        return;
    }
    m_statusMachine = kGroupSwitch;
    onStartSwitchGroup(m_nextPageIndex);
}

void attemperationMainViewController::pageTurn2CurrentPage()
{
    showIndicator();
    m_statusMachine = kGroupSwitch;
    m_nextPageIndex = m_currentPageIndex;
    onStartSwitchGroup(m_nextPageIndex);
}

void attemperationMainViewController::onStartSwitchGroup(int index)
{
    // The switch asks the group's focused unit for its status on the network: a worker does it,
    // and the answer reaches the screen as a unit notification.
    if (AirconMng* units = manager())
        GlobalQueue::async([units, index] { units->SwitchAirconGroupTo(index); });
}

void attemperationMainViewController::startPageTransition()
{
    if (!m_transitionPending)
        return;
    m_transitionPending = false;
    // The old page's picture is taken now; the new page slides in once it is drawn. Input waits
    // for the slide: the log says when the new page takes it.
    ViewTransition* slide = ViewTransition::push(
        view(), m_transitionFromRight ? ViewTransition::Edge::Right : ViewTransition::Edge::Left, ControlTimings::pageTurn());
    const auto newPageIn = [] { Log::info("startPageTransition: the new page is in."); };
    if (slide)
        QObject::connect(slide, &ViewTransition::finished, view(), newPageIn);
    else
        newPageIn();
}

void attemperationMainViewController::finishedSwitchGroup()
{
    m_currentPageIndex = m_nextPageIndex;
    if (m_currentPageIndex == m_pageController->numberOfPages() - 1) {
        m_pageController->setCurrentPage(m_currentPageIndex);
        resetPageControllerDotImg();
    } else {
        setPageCtrlStatus();
    }
    m_transitionPending = false;
}

void attemperationMainViewController::handleSwipeUp()
{
    if (m_currentViewType == kAddGroupView) {
        Log::info("%s current view is addGroupView.", __func__);
        return;
    }
    showAttempBindView();
}

namespace {
constexpr const char* kMenuTabBarName = "menuTabBar";
}  // namespace

void attemperationMainViewController::slideView(double lift, std::function<void()> done)
{
    // The list rises over the page's lower part from below it, and sinks back. (The page itself
    // stays: moved up, its top would be cut by the navigation bar.)
    View* list = m_airGrayViewCtrl->view();
    const QRectF from = list->frame();
    // Risen, the list's strip ends at the menu's tab bar, which lies over the screen's lower
    // edge, not below its top where the bar would cut the units' pictures.
    double visibleBottom = view()->height();
    if (const QWidget* tabBar = view()->window()->findChild<QWidget*>(kMenuTabBarName); tabBar && tabBar->isVisible())
        visibleBottom = std::min<double>(visibleBottom, tabBar->mapTo(view()->window(), QPoint(0, 0)).y()
                                                            - view()->mapTo(view()->window(), QPoint(0, 0)).y());
    const double risen = std::min(0.0, visibleBottom - from.height());
    const QRectF to(from.x(), lift > 0 ? risen + kListLift - lift : kListLift - lift, from.width(), from.height());
    // The pager's dots rise with the list to just above its strip, as they would with the whole
    // view moved up: left in place they would stand among the units' pictures.
    const QRectF pagerHome = pagerFrame();
    const double stripTop = to.bottom() - airGrayViewController::kStripHeight;
    const QRectF pagerTo = lift > 0 ? pagerHome.translated(0, std::min(0.0, stripTop - pagerHome.bottom())) : pagerHome;
    // The assistant's speak button rises likewise, to just above the strip, and stays over the
    // list's grey area as over the page (the list, raised over the page, would cover it).
    QWidget* speak = m_spiritView ? m_spiritView->speakBtnView() : nullptr;
    QRectF speakTo;
    if (speak) {
        if (m_speakButtonHome.isNull())
            m_speakButtonHome = View::frameOf(speak);
        speakTo = lift > 0 ? m_speakButtonHome.translated(0, std::min(0.0, stripTop - m_speakButtonHome.bottom()))
                           : m_speakButtonHome;
        if (lift > 0)
            speak->raise();
        else
            m_speakButtonHome = QRectF();
    }
    if (!Animations::enabled()) {
        list->setFrame(to);
        if (m_pageController)
            m_pageController->setFrame(pagerTo);
        if (speak)
            View::setFrameOf(speak, speakTo);
        if (done)
            done();
        return;
    }
    const auto slideAlong = [](QWidget* view, const QRectF& target) {
        auto* slide = new QPropertyAnimation(view, "geometry", view);
        slide->setDuration(int(ControlTimings::listSlide().count()));
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        slide->setStartValue(View::frameOf(view).toRect());
        slide->setEndValue(target.toRect());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    };
    if (m_pageController)
        slideAlong(m_pageController, pagerTo);
    if (speak)
        slideAlong(speak, speakTo);
    auto* slide = new QPropertyAnimation(list, "geometry", list);
    slide->setDuration(int(ControlTimings::listSlide().count()));
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(from.toRect());
    slide->setEndValue(to.toRect());
    QObject::connect(slide, &QPropertyAnimation::finished, list, [done = std::move(done)] {
        if (done)
            done();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void attemperationMainViewController::showAttempBindView()
{
    setNavigationBarButtonEnable(false);
    if (m_airGrayViewCtrl->isShowAirList()) {
        Log::info("%s _airGrayViewCtrl.view is show.", __func__);
        return;
    }
    m_airGrayViewCtrl->setShowAirList(true);
    m_airGrayViewCtrl->view()->setHidden(false);
    m_airGrayViewCtrl->view()->raise();
    m_airGrayViewCtrl->reloadAirInfoImg();
    slideView(kListLift, {});
}

void attemperationMainViewController::hideAttempBindView()
{
    if (!m_airGrayViewCtrl || !m_airGrayViewCtrl->isShowAirList())
        return;
    view()->setUserInteractionEnabled(false);
    slideView(0, [screen = QPointer(this)] {
        if (!screen)
            return;
        screen->hideBindView();
        screen->view()->setUserInteractionEnabled(true);
    });
}

void attemperationMainViewController::hideBindView()
{
    m_airGrayViewCtrl->view()->setHidden(true);
    m_airGrayViewCtrl->setShowAirList(false);
    updateNavigationBarView(m_currentViewType);
}

bool attemperationMainViewController::isHideAirGrayView() const
{
    return !m_airGrayViewCtrl || !m_airGrayViewCtrl->isViewLoaded() || m_airGrayViewCtrl->view()->isHidden();
}
