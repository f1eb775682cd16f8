#include "TouchFocus.h"

#include "Control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace {

bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

bool takesClickFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
}

// The top-level widget a window-system window shows.
QWidget* widgetOf(const QWindow* window)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

// The control that takes a press at the widget, when the press reaches one before any
// widget that would take the focus itself.
const Control* controlTaking(QWidget* hit)
{
    for (QWidget* widget = hit; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (takesClickFocus(widget))
            return nullptr;
        if (const auto* control = qobject_cast<const Control*>(widget))
            return control->isEnabled() && control->isUserInteractionEnabled() ? control : nullptr;
    }
    return nullptr;
}

class FocusGuard : public QObject {
public:
    explicit FocusGuard(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isPress(event->type()))
            return false;
        if (watched->isWidgetType()) {
            // The press has reached a widget: Qt has settled the focus by now.
            restore();
            return false;
        }
        auto* window = qobject_cast<QWindow*>(watched);
        QWidget* top = window ? widgetOf(window) : nullptr;
        if (!top)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        QWidget* hit = top->childAt(at);
        const Control* control = hit ? controlTaking(hit) : nullptr;
        if (!control)
            return false;
        restore();
        for (QWidget* outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
            if (takesClickFocus(outer) && !outer->hasFocus()) {
                m_taken.emplace_back(outer, outer->focusPolicy());
                outer->setFocusPolicy(Qt::FocusPolicy(outer->focusPolicy() & ~Qt::ClickFocus));
            }
            if (outer->isWindow())
                break;
        }
        // Should the press be dropped before any widget sees it, the focus comes back anyway.
        QTimer::singleShot(0, this, [this] { restore(); });
        return false;
    }

private:
    void restore()
    {
        for (auto& [widget, policy] : std::exchange(m_taken, {}))
            if (widget)
                widget->setFocusPolicy(policy);
    }

    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> m_taken;
};

}  // namespace

void TouchFocus::ensureInstalled()
{
    static FocusGuard* guard = nullptr;
    if (!guard && qApp) {
        guard = new FocusGuard(qApp);
        qApp->installEventFilter(guard);
    }
}
