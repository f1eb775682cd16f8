#pragma once

#include "ViewController.h"

#include <vector>

class NavigationBar;
class NavigationController;

// Told when a screen has been shown by a push or a pop.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void didShowViewController(NavigationController* navigationController, ViewController* shown,
                                       bool animated) = 0;
};

// The kit's navigation controller: a stack of screens under a navigation bar.
// An animated push slides the new screen in from the right in 0.3 s, an animated pop slides
// back from the left (the navigation bar stays where it is when it shows); without animation,
// or with the kit's animations off, the change shows at once. The platform's appearance
// callbacks come in its order: the leaving screen's will-disappear and the coming screen's
// will-appear before the change, the two "did" once it shows (after the slide).
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root, QObject* parent = nullptr);
    ~NavigationController() override;

    void pushViewController(ViewController* controller, bool animated);
    // A push is coming soon: the pictures of its slide are got ready off the main thread.
    void prepareSlide();
    // The popped controllers are freed once the change shows (the slide ended), on a later
    // turn of the event loop.
    ViewController* popViewController(bool animated);
    std::vector<ViewController*> popToViewController(ViewController* controller, bool animated);
    std::vector<ViewController*> popToRootViewController(bool animated);

    const std::vector<ViewController*>& viewControllers() const { return m_stack; }
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    ViewController* visibleViewController() const { return topViewController(); }

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    NavigationControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(NavigationControllerDelegate* delegate) { m_delegate = delegate; }

    // Turning is the top screen's to allow and to carry out.
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) const override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation) override;

protected:
    void loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool forwardsAppearanceToChildren() const override { return false; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // Shows `to` in place of `from`; `released` are freed once the change shows.
    void transition(ViewController* from, ViewController* to, bool animated, bool forward,
                    const std::vector<ViewController*>& released = {});
    // Where the screens slide: below the bar when it shows.
    QRectF slideArea() const;
    std::vector<ViewController*> popTo(size_t keep, bool animated);
    void layoutContent();
    void showTopItem();

    std::vector<ViewController*> m_stack;
    NavigationBar* m_bar = nullptr;
    bool m_barHidden = false;
    NavigationControllerDelegate* m_delegate = nullptr;
};
