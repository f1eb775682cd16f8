/*
 * Keeps the app's windows: the main one, which is the screen, and the overlays that become its
 * children when they are made key and visible. The main window, the key window and the overlay
 * list are file-wide and held through QPointers, so a window deleted elsewhere reads as null. A
 * turn first asks the root controller, then changes the orientation, the window's size and the
 * root view's frame, and only then tells the controller. Orientation and status bar both feed
 * contentFrame(), which places the root view.
 */
#include "Window.h"

#include "Screen.h"
#include "ViewController.h"

#include "util/LocalizedStrings.h"

#include <QAction>
#include <QApplication>

#include <algorithm>
#include <vector>

namespace {
QPointer<Window> g_mainWindow;
QPointer<Window> g_keyWindow;

std::vector<QPointer<Window>>& overlays()
{
    static std::vector<QPointer<Window>> list;
    return list;
}
}

Window::Window(QWidget* parent) : View(parent)
{
    setFrame(QRectF(0, 0, Screen::width(), Screen::height()));
    // The role is free again once the main window is gone, as the QPointer is then null. A window
    // made with a parent never takes it.
    if (!g_mainWindow && !parent) {
        g_mainWindow = this;
        setObjectName("mainWindow");
        setBackgroundColor(Qt::black);  // the status bar strip
        setFixedSize(int(Screen::width()), int(Screen::height()));
        installTurnActions();
    }
}

Window::~Window()
{
    // The QPointer to this window is not null yet, as the base class destructors clear it later,
    // so the window itself is looked for as well as null entries.
    std::erase_if(overlays(), [this](const QPointer<Window>& w) { return !w || w == this; });
    // Key status falls back to the main window when an overlay goes, and to none when the main
    // window itself goes.
    if (g_keyWindow == this)
        g_keyWindow = g_mainWindow != this ? g_mainWindow : nullptr;
}

Window* Window::mainWindow()
{
    if (!g_mainWindow)
        new Window();
    return g_mainWindow;
}

Window* Window::keyWindow()
{
    return g_keyWindow;
}

QRectF Window::contentFrame() const
{
    // Landscape swaps the screen's sides. With a 320 by 480 screen and a 20 point status bar,
    // upright gives (0, 20, 320, 460) and landscape (0, 20, 480, 300).
    const bool landscape = ViewController::isLandscape(m_orientation);
    const QSizeF size = landscape ? QSizeF(Screen::height(), Screen::width()) : QSizeF(Screen::width(), Screen::height());
    const double top = m_statusBarHidden ? 0 : Screen::kStatusBarHeight;
    return QRectF(0, top, size.width(), size.height() - top);
}

void Window::installTurnActions()
{
    m_turnAction = new QAction(this);
    m_turnAction->setObjectName("turnAction");
    nameTurnAction();
    m_turnAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_turnAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_turnAction, &QAction::triggered, this, [this] { turn(); });
    // A window shortcut fires only for an action that has been added to a widget, so setting the
    // shortcut alone is not enough.
    addAction(m_turnAction);
    const std::pair<QKeySequence, Orientation> sides[] = {{QKeySequence(Qt::CTRL | Qt::Key_Left), Orientation::LandscapeLeft},
                                                          {QKeySequence(Qt::CTRL | Qt::Key_Right), Orientation::LandscapeRight},
                                                          {QKeySequence(Qt::CTRL | Qt::Key_Up), Orientation::Portrait}};
    for (const auto& [keys, orientation] : sides) {
        auto* side = new QAction(this);
        side->setShortcut(keys);
        side->setShortcutContext(Qt::WindowShortcut);
        // The orientation is captured by value, since the array is local and the action is
        // triggered after this method has returned.
        connect(side, &QAction::triggered, this, [this, orientation = orientation] { turnTo(orientation); });
        addAction(side);
    }
}

// In the interface language, which the app has read by the time it shows its window.
void Window::nameTurnAction()
{
    if (m_turnAction)
        m_turnAction->setText(QString::fromStdString(LocalizedStrings::text(kTurnActionKey)));
}

void Window::turn()
{
    turnTo(ViewController::isLandscape(m_orientation) ? Orientation::Portrait : Orientation::LandscapeRight);
}

bool Window::turnTo(Orientation orientation)
{
    if (orientation == m_orientation)
        return true;
    // Nothing has changed up to here, so a refusal, or a missing root controller, leaves the
    // window as it was.
    if (!m_rootViewController || !m_rootViewController->shouldAutorotateToInterfaceOrientation(orientation))
        return false;
    m_orientation = orientation;
    const QSizeF size = ViewController::isLandscape(orientation) ? QSizeF(Screen::height(), Screen::width())
                                                                 : QSizeF(Screen::width(), Screen::height());
    // The main window is held to a fixed size, which has to change before the new frame can take
    // effect.
    if (this == g_mainWindow)
        setFixedSize(size.toSize());
    setFrame(QRectF(QPointF(0, 0), size));
    layoutRoot();
    m_rootViewController->willAnimateRotationToInterfaceOrientation(orientation);
    // The screens may have hidden or shown the status bar while turning.
    layoutRoot();
    return true;
}

void Window::setStatusBarHidden(bool hidden)
{
    m_statusBarHidden = hidden;
    layoutRoot();
}

void Window::layoutRoot()
{
    // Without a loaded root view nothing is placed, but the orientation and status bar flag are
    // kept for the next contentFrame().
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view()->setFrame(contentFrame());
}

void Window::setRootViewController(ViewController* controller)
{
    // Setting the same controller again must not make it disappear and appear.
    if (m_rootViewController == controller)
        return;
    ViewController* previous = m_rootViewController;
    if (previous && previous->isViewLoaded()) {
        previous->beginAppearanceTransition(false, false);
        View::removeFromSuperview(previous->view());
        previous->endAppearanceTransition();
    }
    m_rootViewController = controller;
    if (!controller)
        return;
    controller->view()->setFrame(contentFrame());
    controller->beginAppearanceTransition(true, false);
    addSubview(controller->view());
    // The view just added lies above its siblings, so the overlays are raised over it again.
    stackOverlays();
    controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible()
{
    if (this == g_mainWindow) {
        nameTurnAction();
        show();
    } else {
        // Laid over the screen window, above the windows of a lower or equal level.
        Window* screen = mainWindow();
        // In Qt setParent() hides the widget, hence the show() below.
        setParent(screen);
        setFrame(QRectF(0, 0, Screen::width(), Screen::height()));
        overlays().push_back(this);
        screen->stackOverlays();
        show();
    }
    g_keyWindow = this;
}

void Window::s_keyWindowSetter(Window* window)
{
    g_keyWindow = window;
}

void Window::resignKeyWindow()
{
    if (g_keyWindow == this)
        g_keyWindow = nullptr;
}

void Window::stackOverlays()
{
    auto& list = overlays();
    // Null entries go first, since the sort reads the level through the pointers.
    std::erase_if(list, [](const QPointer<Window>& w) { return !w; });
    // Raising runs from the lowest level to the highest, so the last one ends on top, and equal
    // levels keep their list order. A, B and C with levels 0, 2000 and 0 become A, C, B.
    std::stable_sort(list.begin(), list.end(),
                     [](const QPointer<Window>& a, const QPointer<Window>& b) { return a->windowLevel() < b->windowLevel(); });
    for (const auto& overlay : list)
        if (overlay->parentWidget() == this)
            overlay->raise();
}
