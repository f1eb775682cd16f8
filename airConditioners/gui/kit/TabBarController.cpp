/*
 * Shows one child controller's view at a time above a row of buttons, one button per tab. A
 * button's touch goes to setSelectedIndex, which swaps the views, lays them out again and rebuilds
 * the bar so that the new tab looks selected. As automatic forwarding is turned off, this class
 * passes appearance changes to the selected child itself, each begin paired with an end. Tabs and
 * selection may be set before the view is loaded; loadView then catches up from m_tabs, m_selected
 * and m_tabBarHidden.
 */
#include "TabBarController.h"

#include "Button.h"
#include "Fonts.h"
#include "Label.h"
#include "Screen.h"
#include "View.h"

#include <QEvent>

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

TabBarController::~TabBarController() = default;

void TabBarController::loadView()
{
    auto* view = new View(QRectF(0, 0, Screen::width(), Screen::height() - Screen::kStatusBarHeight));
    view->setBackgroundColor(Qt::white);
    setView(view);
    // The content is laid out from the container's size, so its resizes must be seen here.
    view->installEventFilter(this);
    m_tabBar = new View(view);
    m_tabBar->setObjectName("tabBar");
    m_tabBar->setBackgroundColor(QColor(30, 30, 34));
    m_tabBar->setHidden(m_tabBarHidden);
    if (ViewController* selected = selectedViewController())
        view->addSubview(selected->view());
    rebuildBar();
    layoutContent();
}

bool TabBarController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a view being destroyed still sends events here, and is no View any more.
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        layoutContent();
    return ViewController::eventFilter(watched, event);
}

View* TabBarController::tabBar()
{
    // Called only to have the view loaded, which creates m_tabBar.
    view();
    return m_tabBar;
}

void TabBarController::setTabBarHidden(bool hidden)
{
    m_tabBarHidden = hidden;
    if (m_tabBar)
        m_tabBar->setHidden(hidden);
    layoutContent();
}

void TabBarController::setViewControllers(const std::vector<ViewController*>& controllers)
{
    // The old child is taken off the screen while m_tabs still holds it; once the list is
    // replaced, selectedViewController can't find it.
    ViewController* old = selectedViewController();
    if (old && isAppeared())
        old->beginAppearanceTransition(false, false);
    if (old && old->isViewLoaded())
        View::removeFromSuperview(old->view());
    if (old && isAppeared())
        old->endAppearanceTransition();
    m_tabs = controllers;
    for (ViewController* controller : controllers)
        addChildViewController(controller);
    // Without this, setSelectedIndex(0) would return early when tab 0 was selected before, and the
    // new first screen would never be added.
    m_selected = -1;
    rebuildBar();
    if (!controllers.empty())
        setSelectedIndex(0);
}

ViewController* TabBarController::selectedViewController() const
{
    return m_selected >= 0 && m_selected < int(m_tabs.size()) ? m_tabs[m_selected] : nullptr;
}

void TabBarController::setSelectedIndex(int index)
{
    // Touching the tab already selected does nothing, so its screen gets no appearance calls.
    if (index < 0 || index >= int(m_tabs.size()) || index == m_selected)
        return;
    ViewController* from = selectedViewController();
    ViewController* to = m_tabs[index];
    const bool onScreen = isAppeared();
    if (onScreen && from)
        from->beginAppearanceTransition(false, false);
    if (onScreen)
        to->beginAppearanceTransition(true, false);
    // Set before layoutContent and rebuildBar, which both read the selection.
    m_selected = index;
    if (isViewLoaded()) {
        if (from && from->isViewLoaded())
            View::removeFromSuperview(from->view());
        view()->addSubview(to->view());
        layoutContent();
        rebuildBar();
    }
    if (onScreen && from)
        from->endAppearanceTransition();
    if (onScreen)
        to->endAppearanceTransition();
}

void TabBarController::rebuildBar()
{
    if (!m_tabBar)
        return;
    // A rebuild can run inside the touch handler of one of these buttons, so they are detached now
    // but deleted later.
    for (QWidget* child : m_tabBar->subviews())
        View::removeFromSuperview(child), child->deleteLater();
    const int count = int(m_tabs.size());
    if (count == 0)
        return;
    // Four tabs on a width of 320 get 80 each, and tab 2 starts at 160.
    const double width = Screen::width() / count;
    for (int i = 0; i < count; ++i) {
        auto* button = new Button(QRectF(i * width, 0, width, kTabBarHeight), m_tabBar);
        button->setTag(i);
        button->setTitle(m_tabs[i]->title());
        button->setTitleColor(QColor(160, 160, 166));
        button->setTitleColor(QColor(255, 255, 255), Control::Selected);
        button->titleLabel()->setFont(Fonts::systemFont(11));
        button->setSelected(i == m_selected);
        button->addTarget(Control::TouchUpInside, [this, i](Control*) { setSelectedIndex(i); });
    }
}

void TabBarController::layoutContent()
{
    if (!isViewLoaded())
        return;
    View* container = view();
    // A hidden bar gives its room to the content: in a container 460 high the screen gets 411 with
    // the bar and 460 without.
    const double barHeight = m_tabBarHidden ? 0 : kTabBarHeight;
    m_tabBar->setFrame(QRectF(0, container->height() - kTabBarHeight, container->width(), kTabBarHeight));
    m_tabBar->raise();
    if (ViewController* selected = selectedViewController())
        selected->view()->setFrame(QRectF(0, 0, container->width(), container->height() - barHeight));
}

void TabBarController::viewWillAppear(bool animated)
{
    // Opens the transition that viewDidAppear closes on the selected child.
    if (ViewController* selected = selectedViewController())
        selected->beginAppearanceTransition(true, animated);
}

void TabBarController::viewDidAppear(bool)
{
    if (ViewController* selected = selectedViewController())
        selected->endAppearanceTransition();
}

void TabBarController::viewWillDisappear(bool animated)
{
    // Closed in the same way by viewDidDisappear.
    if (ViewController* selected = selectedViewController())
        selected->beginAppearanceTransition(false, animated);
}

void TabBarController::viewDidDisappear(bool)
{
    if (ViewController* selected = selectedViewController())
        selected->endAppearanceTransition();
}
