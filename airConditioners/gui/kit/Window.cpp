#include "Window.h"

#include "Screen.h"
#include "ViewController.h"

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
    if (!g_mainWindow && !parent) {
        g_mainWindow = this;
        setObjectName("mainWindow");
        setBackgroundColor(Qt::black);  // the status bar strip
        setFixedSize(int(Screen::width()), int(Screen::height()));
    }
}

Window::~Window()
{
    std::erase_if(overlays(), [this](const QPointer<Window>& w) { return !w || w == this; });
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
    return QRectF(0, Screen::kStatusBarHeight, Screen::width(), Screen::height() - Screen::kStatusBarHeight);
}

void Window::setRootViewController(ViewController* controller)
{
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
    stackOverlays();
    controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible()
{
    if (this == g_mainWindow) {
        show();
    } else {
        // Laid over the screen window, above the windows of a lower or equal level.
        Window* screen = mainWindow();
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
    std::erase_if(list, [](const QPointer<Window>& w) { return !w; });
    std::stable_sort(list.begin(), list.end(),
                     [](const QPointer<Window>& a, const QPointer<Window>& b) { return a->windowLevel() < b->windowLevel(); });
    for (const auto& overlay : list)
        if (overlay->parentWidget() == this)
            overlay->raise();
}
