#pragma once

#include "View.h"

#include <QPointer>

#include "ViewController.h"

class QAction;

// The kit's window. The first window made is the app's screen (320 points
// wide, as high as the screen, or turned: as wide as the screen is high and 320 high).
// Windows made later, such as the custom alert's overlay, are laid over it by window level
// while they are visible, so one picture of the main window shows everything a user sees.
//
// The window turns by the main window's turn action (Ctrl+T, and Ctrl+Left / Ctrl+Right /
// Ctrl+Up for a side): the window takes its new shape only when the screen on top lets the
// interface turn, and then that screen carries out the turn.
class Window : public View {
    Q_OBJECT
public:
    static constexpr double kLevelNormal = 0;
    static constexpr double kLevelAlert = 2000;
    // The string key of the turn action's name.
    static constexpr const char* kTurnActionKey = "turnThePhone";

    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // The app's screen window; made on first use when none exists.
    static Window* mainWindow();
    static Window* keyWindow();

    ViewController* rootViewController() const { return m_rootViewController; }
    // Shows the controller's view below the status bar and tells it that it appears.
    void setRootViewController(ViewController* controller);
    double windowLevel() const { return m_level; }
    void setWindowLevel(double level) { m_level = level; }
    void makeKeyAndVisible();
    // Takes the key status back without changing what is shown.
    void makeKeyWindow() { s_keyWindowSetter(this); }
    virtual void resignKeyWindow();
    bool isKeyWindow() const { return keyWindow() == this; }
    // The area below the status bar where root controllers live.
    QRectF contentFrame() const;

    using Orientation = ViewController::Orientation;
    Orientation interfaceOrientation() const { return m_orientation; }
    // Turns the window to the orientation; false (and nothing changes) when the screen on top
    // keeps the interface as it is.
    bool turnTo(Orientation orientation);
    // Turns between upright and landscape (right side).
    void turn();
    QAction* turnAction() const { return m_turnAction; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden);

private:
    static void s_keyWindowSetter(Window* window);
    void stackOverlays();

    void installTurnActions();
    void nameTurnAction();
    void layoutRoot();

    QPointer<ViewController> m_rootViewController;
    double m_level = kLevelNormal;
    Orientation m_orientation = Orientation::Portrait;
    bool m_statusBarHidden = false;
    QAction* m_turnAction = nullptr;
};
