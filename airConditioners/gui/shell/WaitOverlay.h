#pragma once

#include <QObject>
#include <QPointer>

class NavigationController;
class QString;
class QWidget;
class appShowIndicatorDelegate;

// The app-wide wait overlay that the application delegate draws over any screen, and the
// uniform navigation title. The overlay lives only in the view tree: it is the first direct
// subview tagged 600 of the covered view, so showing and hiding need no stored reference.
// A hidden overlay stays on the covered view, out of sight, and the next show of the same
// form shows it again with the new message: a show builds no views after the first.
// Main thread only; a hide asked for on another thread is handed to the main thread.
class WaitOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kDarkViewTag = 600;
    static constexpr int kLabelTag = 601;
    static constexpr int kSpinnerTag = 602;
    static constexpr int kCancelButtonTag = 603;

    // What the extended overlay's message, spinner and cancel stand on: the dimmed screen, or
    // a box of their own over a screen whose texts would show through the dimming behind them.
    enum class Backdrop { Dimming, Box };

    explicit WaitOverlay(QObject* parent = nullptr);
    ~WaitOverlay() override;

    // The navigation controller whose visible screen gets the title of setNavtionTitle.
    void setRootNavigationController(NavigationController* navigationController);

    void showIndicator(QWidget* view, const QString& msg, bool cancleBtn);
    void showIndicatorEx(QWidget* view, const QString& msg, bool cancleBtn, appShowIndicatorDelegate* delegate,
                         Backdrop backdrop = Backdrop::Dimming);
    void showIndicatorForLandscape(QWidget* view, const QString& msg, bool cancleBtn, appShowIndicatorDelegate* delegate);
    void setIndicatorText(QWidget* view, const QString& msg);
    // The overlay stops counting at once and leaves the screen after the pause.
    void hideIndicator(QWidget* view);
    void hideIndicatorForLessTime(QWidget* view);
    bool isHiddenIndicator(QWidget* view) const;
    // The plain variant's cancel: removes the overlay that holds the pressed button.
    void cancel(QWidget* pressedButton);
    void setNavtionTitle(const QString& title);
    // The overlay's upward swipe lands here and is ignored.
    void oneFingerSwipeDown() {}

private:
    void hideAfter(QWidget* view, int milliseconds, const char* caller);

    QPointer<NavigationController> m_rootNavigationController;
};
