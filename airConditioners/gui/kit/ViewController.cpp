/*
 * Loads a controller's view on demand, keeps the tree of child controllers and drives the
 * appearance callbacks through a begin and an end call. A begin picks the direction and runs the
 * "will" callback; the matching end settles the state and runs the "did" callback, and both go on
 * to the children unless a subclass declines. Presenting and dismissing run such pairs on two
 * controllers, with the view shown or hidden between begin and end.
 */
#include "ViewController.h"

#include "ImageLoader.h"

#include "NavigationController.h"
#include "NavigationItem.h"
#include "Screen.h"
#include "TabBarController.h"
#include "View.h"
#include "Window.h"

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // QObject deletes its children after this body has run and the members are gone; with m_parent
    // cleared, their destructors do not reach into the destroyed list.
    for (ViewController* child : m_children)
        child->m_parent = nullptr;
    if (m_parent)
        std::erase(m_parent->m_children, this);
    delete m_view.data();
    // The closed screen's pictures stay cached only while another screen shows them.
    ImageLoader::forgetUnusedSoon();
}

View* ViewController::view()
{
    // The flag makes a view() call inside loadView(), before setView(), return null instead of
    // recursing. If the view is deleted from elsewhere, the QPointer reads null and the next call
    // loads again, viewDidLoad() included.
    if (m_view.isNull() && !m_loadingView) {
        m_loadingView = true;
        loadView();
        m_loadingView = false;
        if (!m_view)
            setView(new View());
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(View* view)
{
    if (m_view == view)
        return;
    delete m_view.data();
    m_view = view;
}

void ViewController::loadView()
{
    auto* view = new View(QRectF(0, 0, Screen::width(), Screen::height() - Screen::kStatusBarHeight));
    view->setBackgroundColor(Qt::white);
    setView(view);
}

void ViewController::setTitle(const QString& title)
{
    m_title = title;
    navigationItem()->setTitle(title);
}

NavigationItem* ViewController::navigationItem()
{
    if (!m_navigationItem)
        m_navigationItem = new NavigationItem(this);
    return m_navigationItem;
}

NavigationController* ViewController::navigationController() const
{
    for (ViewController* c = m_parent; c; c = c->m_parent)
        if (auto* navigation = qobject_cast<NavigationController*>(c))
            return navigation;
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* c = m_parent; c; c = c->m_parent)
        if (auto* tabs = qobject_cast<TabBarController*>(c))
            return tabs;
    return nullptr;
}

void ViewController::addChildViewController(ViewController* child)
{
    if (!child || child->m_parent == this)
        return;
    // Leaving the old parent first keeps the child out of two lists; setParent() then makes this
    // controller its owner.
    child->removeFromParentViewController();
    child->m_parent = this;
    child->setParent(this);
    m_children.push_back(child);
}

void ViewController::removeFromParentViewController()
{
    if (!m_parent)
        return;
    std::erase(m_parent->m_children, this);
    m_parent = nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing == m_appeared && m_transition == 0)
        return;  // already there
    m_transition = appearing ? 1 : -1;
    m_transitionAnimated = animated;
    if (appearing) {
        view();
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    if (forwardsAppearanceToChildren())
        for (ViewController* child : std::vector<ViewController*>(m_children))
            if (child->isViewLoaded())
                child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_transition == 0)
        return;
    const bool appearing = m_transition > 0;
    // Settled before the callbacks, so that isAppeared() is right inside them and they may begin
    // another transition.
    m_transition = 0;
    m_appeared = appearing;
    if (appearing)
        viewDidAppear(m_transitionAnimated);
    else
        viewDidDisappear(m_transitionAnimated);
    if (forwardsAppearanceToChildren())
        for (ViewController* child : std::vector<ViewController*>(m_children))
            child->endAppearanceTransition();
}

void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller || m_presented || controller == this)
        return;
    m_presented = controller;
    controller->m_presenting = this;
    controller->setParent(this);
    View* shown = controller->view();
    shown->setFrame(QRectF(0, 0, Screen::width(), Screen::height()));
    beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    Window::mainWindow()->addSubview(shown);
    shown->show();
    shown->raise();
    endAppearanceTransition();
    controller->endAppearanceTransition();
    if (completion)
        completion();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // A controller that has presented another dismisses that one; only without one does it dismiss
    // itself.
    ViewController* presented = m_presented ? m_presented.data() : (m_presenting ? this : nullptr);
    if (!presented)
        return;
    ViewController* presenter = presented->m_presenting;
    presented->beginAppearanceTransition(false, animated);
    if (presenter)
        presenter->beginAppearanceTransition(true, animated);
    if (presented->isViewLoaded())
        presented->view()->hide();
    presented->endAppearanceTransition();
    if (presenter) {
        presenter->endAppearanceTransition();
        presenter->m_presented = nullptr;
    }
    presented->m_presenting = nullptr;
    // Deferred because the call may come from the presented controller's own code, which still has
    // to return.
    presented->deleteLater();
    if (completion)
        completion();
}
