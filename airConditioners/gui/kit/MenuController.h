#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>

class Button;
class View;

// The platform's edit menu: a small dark bar with one command (Copy) pointing at a rectangle
// of a view. The view that asks for it performs the command; the menu tells when it will show
// and will hide. The Copy command of the screens puts text on the system clipboard
// (copyToClipboard).
class MenuController : public QObject {
    Q_OBJECT
public:
    static MenuController& sharedMenuController();

    // The rectangle, in the view's coordinates, that the menu points at.
    void setTargetRect(const QRectF& rect, QWidget* view);
    // The command the Copy item runs.
    void setCopyAction(std::function<void()> action) { m_copy = std::move(action); }
    bool isMenuVisible() const { return m_visible; }
    void setMenuVisible(bool visible, bool animated = true);
    // The Copy item while the menu shows (for tests and hit checks).
    Button* copyButton() const;

    static void copyToClipboard(const QString& text);

signals:
    void menuWillShow();
    void menuWillHide();

private:
    MenuController() = default;

    QPointer<QWidget> m_targetView;
    QRectF m_targetRect;
    std::function<void()> m_copy;
    QPointer<View> m_bar;
    bool m_visible = false;
};
