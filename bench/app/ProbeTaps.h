#pragma once

// What the probes loaded into the app (StallProbe, MessagePageProbe) do as a user does: find a
// shown widget by its object name, tell whether a finger reaches it, and tap it through its
// window, as the window system hands over a real press. Main thread only.
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <QWindow>

// The window system's entry for mouse input (as QTest uses it): hit-testing, grabs and the
// application's event filters all as for a real pointer.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                                      Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace probetaps {

// The first shown widget of that name.
inline QWidget* named(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            return top;
        for (QWidget* child : top->findChildren<QWidget*>(name))
            if (child->isVisible())
                return child;
    }
    return nullptr;
}

// Whether a press at the widget's centre reaches it (nothing covers it, it is inside the window).
inline bool reachable(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    QWidget* window = widget->window();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    if (!window->rect().contains(centre))
        return false;
    QWidget* hit = window->childAt(centre);
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

// A press and a lift at the widget's centre, through its window.
inline void tap(QWidget* widget)
{
    static int inputClock = 0;
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    const QPointF point = widget->mapTo(window, QPointF(widget->rect().center()));
    const QPointF global = handle->mapToGlobal(point);
    inputClock += 16;
    qt_handleMouseEvent(handle, point, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        inputClock);
    inputClock += 16;
    qt_handleMouseEvent(handle, point, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        inputClock);
}

// The settings tab is the last of the menu's tabs.
inline QWidget* settingsTab()
{
    QWidget* last = nullptr;
    for (int i = 0; QWidget* tab = named(QString("menuTabButton%1").arg(i)); ++i)
        last = tab;
    return last;
}

// The row of the settings table's last section (About 0, help 2).
inline QWidget* settingsRow(int row)
{
    QWidget* table = named("settingsTable");
    if (!table)
        return nullptr;
    QWidget* found = nullptr;
    int lastSection = -1;
    for (QWidget* cell : table->findChildren<QWidget*>()) {
        const QStringList parts = cell->objectName().split('_');
        if (parts.size() != 3 || parts[0] != "settingsCell" || !cell->isVisible())
            continue;
        const int section = parts[1].toInt();
        if (section > lastSection) {
            lastSection = section;
            found = nullptr;
        }
        if (section == lastSection && parts[2].toInt() == row)
            found = cell;
    }
    return found;
}

}  // namespace probetaps
