#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class NavigationController;
class NavigationItem;
class TabBarController;
class View;

// The kit's view controller: its view is made on first use (viewDidLoad runs
// once), containers tell it when it appears and disappears in the platform's order, and it
// may hold child controllers and a navigation item.
class ViewController : public QObject {
    Q_OBJECT
public:
    enum class Orientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    View* view();
    // (isNull() reads the pointer without treating it as a View: event filters ask this while
    // the view's QWidget part is being destroyed.)
    bool isViewLoaded() const { return !m_view.isNull(); }
    void setView(View* view);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    NavigationItem* navigationItem();
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    ViewController* parentViewController() const { return m_parent; }
    const std::vector<ViewController*>& childViewControllers() const { return m_children; }
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();

    // Containers call these around a change of what is on screen; the controller then gets
    // viewWillAppear / viewDidAppear or viewWillDisappear / viewDidDisappear, and passes
    // them on to its children whose views are loaded.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isAppeared() const { return m_appeared; }

    // Modal presentation: the controller's view covers the whole screen over everything shown,
    // this controller disappears behind it and owns it until it is dismissed. One at a time.
    void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Called on the presented controller or on its presenter: the presented one goes (it is
    // freed on the next turn of the event loop) and the presenter appears again.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }

    virtual bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const
    {
        return orientation == Orientation::Portrait;
    }
    // The window turned and the interface turns with it (the window has its new shape).
    virtual void willAnimateRotationToInterfaceOrientation(Orientation orientation) {}
    static bool isLandscape(Orientation orientation)
    {
        return orientation == Orientation::LandscapeLeft || orientation == Orientation::LandscapeRight;
    }

protected:
    // Makes the view; the default is a white view as large as the area below the status bar.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    // Containers hold some children on screen themselves and pass appearance on explicitly.
    virtual bool forwardsAppearanceToChildren() const { return true; }

private:
    friend class NavigationController;
    friend class TabBarController;

    QPointer<View> m_view;
    bool m_loadingView = false;
    QString m_title;
    NavigationItem* m_navigationItem = nullptr;
    ViewController* m_parent = nullptr;
    std::vector<ViewController*> m_children;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    bool m_appeared = false;
    int m_transition = 0;  // 1 appearing, -1 disappearing, 0 none
    bool m_transitionAnimated = false;
};
