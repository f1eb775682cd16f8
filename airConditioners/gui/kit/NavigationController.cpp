#include "NavigationController.h"

#include "Button.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "Screen.h"
#include "View.h"
#include "ViewTransition.h"

#include "util/LocalizedStrings.h"

#include <QEvent>
#include <QPointer>

namespace {
constexpr double kBackButtonFontSize = 12;
}

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent)
{
    if (root) {
        addChildViewController(root);
        m_stack.push_back(root);
    }
}

NavigationController::~NavigationController()
{
    // A slide still running ends first, so the screens hear of the change while all is alive.
    if (isViewLoaded())
        if (ViewTransition* slide = ViewTransition::runningOver(view()))
            slide->finish();
}

void NavigationController::loadView()
{
    auto* view = new View(QRectF(0, 0, Screen::width(), Screen::height() - Screen::kStatusBarHeight));
    view->setBackgroundColor(Qt::white);
    view->setObjectName("navigationView");
    setView(view);
    view->installEventFilter(this);
    m_bar = new NavigationBar(view);
    m_bar->setHidden(m_barHidden);
    if (ViewController* top = topViewController())
        view->addSubview(top->view());
    layoutContent();
    showTopItem();
}

NavigationBar* NavigationController::navigationBar()
{
    view();
    return m_bar;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_barHidden = hidden;
    if (m_bar)
        m_bar->setHidden(hidden);
    layoutContent();
}

void NavigationController::layoutContent()
{
    if (!isViewLoaded())
        return;
    View* container = view();
    m_bar->setFrame(QRectF(0, 0, container->width(), NavigationBar::kHeight));
    m_bar->raise();
    if (ViewController* top = topViewController()) {
        const double y = m_barHidden ? 0 : NavigationBar::kHeight;
        top->view()->setFrame(QRectF(0, y, container->width(), container->height() - y));
    }
}

void NavigationController::showTopItem()
{
    if (!m_bar)
        return;
    ViewController* top = topViewController();
    Button* back = nullptr;
    if (top && m_stack.size() > 1) {
        ViewController* previous = m_stack[m_stack.size() - 2];
        QString title = previous->navigationItem()->title();
        if (title.isEmpty())
            title = QString::fromStdString(LocalizedStrings::text("Back"));
        back = Button::createButtonOfBackType(title, kBackButtonFontSize);
        back->setObjectName("backButton");
        back->addTarget(Control::TouchUpInside, [this](Control*) { popViewController(true); });
    }
    m_bar->showItem(top ? top->navigationItem() : nullptr, back);
}

QRectF NavigationController::slideArea() const
{
    const QRectF all(m_view->rect());
    return m_barHidden ? all : all.adjusted(0, NavigationBar::kHeight, 0, 0);
}

void NavigationController::prepareSlide()
{
    if (isViewLoaded())
        ViewTransition::prepareFor(slideArea().size(), view()->devicePixelRatioF());
}

void NavigationController::transition(ViewController* from, ViewController* to, bool animated, bool forward,
                                      const std::vector<ViewController*>& released)
{
    const bool onScreen = isAppeared();
    ViewTransition* slide = nullptr;
    if (animated && onScreen && isViewLoaded())
        slide = ViewTransition::push(view(), forward ? ViewTransition::Edge::Right : ViewTransition::Edge::Left,
                                     ViewTransition::kNavigationSlide, slideArea());
    if (onScreen && from)
        from->beginAppearanceTransition(false, animated);
    if (onScreen && to)
        to->beginAppearanceTransition(true, animated);
    if (isViewLoaded()) {
        if (from && from->isViewLoaded())
            View::removeFromSuperview(from->view());
        if (to)
            view()->addSubview(to->view());
        layoutContent();
        showTopItem();
    }
    for (ViewController* controller : released) {
        controller->removeFromParentViewController();
        if (controller->isViewLoaded())
            View::removeFromSuperview(controller->view());
    }
    std::vector<QPointer<ViewController>> freed(released.begin(), released.end());
    auto shown = [this, animated, onScreen, from = QPointer<ViewController>(from), to = QPointer<ViewController>(to),
                  freed] {
        if (onScreen && from)
            from->endAppearanceTransition();
        if (onScreen && to)
            to->endAppearanceTransition();
        for (const QPointer<ViewController>& controller : freed)
            if (controller)
                controller->deleteLater();
        if (m_delegate && to)
            m_delegate->didShowViewController(this, to, animated);
    };
    if (slide)
        connect(slide, &ViewTransition::finished, this, shown);
    else
        shown();
}

bool NavigationController::eventFilter(QObject* watched, QEvent* event)
{
    // The window turned: the bar and the top screen follow the new shape.
    // (The type first: a view being destroyed still sends events here, and is no View any more.)
    if (event->type() == QEvent::Resize && isViewLoaded() && watched == view())
        layoutContent();
    return ViewController::eventFilter(watched, event);
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(Orientation orientation) const
{
    ViewController* top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation) : orientation == Orientation::Portrait;
}

void NavigationController::willAnimateRotationToInterfaceOrientation(Orientation orientation)
{
    if (ViewController* top = topViewController())
        top->willAnimateRotationToInterfaceOrientation(orientation);
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    ViewController* from = topViewController();
    addChildViewController(controller);
    m_stack.push_back(controller);
    transition(from, controller, animated, true);
}

std::vector<ViewController*> NavigationController::popTo(size_t keep, bool animated)
{
    std::vector<ViewController*> popped;
    if (keep == 0 || keep >= m_stack.size())
        return popped;
    ViewController* from = topViewController();
    popped.assign(m_stack.begin() + long(keep), m_stack.end());
    m_stack.resize(keep);
    transition(from, topViewController(), animated, false, popped);
    return popped;
}

ViewController* NavigationController::popViewController(bool animated)
{
    const auto popped = popTo(m_stack.size() - 1, animated);
    return popped.empty() ? nullptr : popped.front();
}

std::vector<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated)
{
    const auto it = std::find(m_stack.begin(), m_stack.end(), controller);
    if (it == m_stack.end())
        return {};
    return popTo(size_t(it - m_stack.begin()) + 1, animated);
}

std::vector<ViewController*> NavigationController::popToRootViewController(bool animated)
{
    return popTo(1, animated);
}

void NavigationController::viewWillAppear(bool animated)
{
    if (ViewController* top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool)
{
    if (ViewController* top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (ViewController* top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool)
{
    if (ViewController* top = topViewController())
        top->endAppearanceTransition();
}
