/*
 * Shows a one-button menu over the main window and runs the copy action when the button is tapped.
 * The target rectangle has to be set before setMenuVisible(true), which reads it once to place the
 * bar. A catcher view as large as the window owns both the dismissing control and the bar, so
 * hiding and deleting it removes the whole menu.
 */
#include "MenuController.h"

#include "Button.h"
#include "Control.h"
#include "Fonts.h"
#include "Label.h"
#include "Window.h"

#include "util/LocalizedStrings.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace {
constexpr double kBarHeight = 36;
constexpr double kArrowRoom = 6;
constexpr double kItemPadding = 12;
}  // namespace

MenuController& MenuController::sharedMenuController()
{
    static MenuController* menu = new MenuController;  // lives as long as the app
    return *menu;
}

void MenuController::setTargetRect(const QRectF& rect, QWidget* view)
{
    m_targetRect = rect;
    m_targetView = view;
}

Button* MenuController::copyButton() const
{
    return m_bar ? m_bar->findChild<Button*>("menuCopyButton") : nullptr;
}

void MenuController::setMenuVisible(bool visible, bool)
{
    // Showing a visible menu again does nothing: a new target rectangle counts only after the menu
    // was hidden.
    if (visible == m_visible)
        return;
    if (!visible) {
        emit menuWillHide();
        m_visible = false;
        if (m_bar) {
            m_bar->hide();
            m_bar->deleteLater();  // may be the widget whose touch ends the menu
        }
        return;
    }
    Window* window = Window::mainWindow();
    emit menuWillShow();
    m_visible = true;
    const QString title = QString::fromStdString(LocalizedStrings::text("menu.copy"));
    const QFont font = Fonts::systemFont(14);
    const double width = QFontMetricsF(font).horizontalAdvance(title) + 2 * kItemPadding;
    QRectF target = m_targetRect;
    if (m_targetView)
        target.moveTopLeft(m_targetView->mapTo(window, m_targetRect.topLeft().toPoint()));
    // Above the target where there is room, else below its top edge.
    double y = target.top() - kBarHeight - kArrowRoom;
    // A target top of 50 gives 50 - 36 - 6 = 8, too near the window's top, so the bar goes to 56.
    if (y < 20)
        y = target.top() + kArrowRoom;
    const double x = std::clamp(target.center().x() - width / 2, 4.0, window->width() - width - 4.0);
    // A touch anywhere else ends the menu; the catcher holds the bar.
    auto* catcher = new View(QRectF(QPointF(0, 0), QSizeF(window->size())), window);
    catcher->setObjectName("editMenuCatcher");
    // Created before the bar, so it is stacked beneath it and touches on the bar reach the Copy
    // button.
    auto* dismiss = new Control(catcher);
    View::setFrameOf(dismiss, catcher->bounds());
    dismiss->addTarget(Control::TouchDown, [this](Control*) { setMenuVisible(false); });
    auto* bar = new View(QRectF(x, y, width, kBarHeight), catcher);
    bar->setObjectName("editMenu");
    bar->setBackgroundColor(QColor(30, 30, 30, 235));
    auto* copy = new Button(QRectF(0, 0, width, kBarHeight), bar);
    copy->setObjectName("menuCopyButton");
    copy->setTitle(title);
    copy->setTitleColor(Qt::white);
    copy->titleLabel()->setFont(font);
    copy->addTarget(Control::TouchUpInside, [this](Control*) {
        // Copied first, because a handler of menuWillHide may replace m_copy; the action then runs
        // with the menu already hidden.
        const auto action = m_copy;
        setMenuVisible(false);
        if (action)
            action();
    });
    catcher->show();
    catcher->raise();
    m_bar = catcher;
}

void MenuController::copyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}
