#pragma once

#include "View.h"

#include <functional>
#include <vector>

// The kit's control: states, targets per event and the tracking of a touch.
class Control : public View {
    Q_OBJECT
public:
    // The platform's event bits.
    enum Event : unsigned {
        TouchDown = 1u << 0,
        TouchDownRepeat = 1u << 1,  // a touch down that follows the last one closely: a double tap
        TouchDragInside = 1u << 2,
        TouchDragOutside = 1u << 3,
        TouchUpInside = 1u << 6,
        TouchUpOutside = 1u << 7,
        TouchCancel = 1u << 8,
        ValueChanged = 1u << 12,
    };
    // The platform's state bits.
    enum State : unsigned { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };
    using Action = std::function<void(Control*)>;

    explicit Control(QWidget* parent = nullptr);
    ~Control() override;

    void addTarget(unsigned events, Action action);
    void removeAllTargets() { m_targets.clear(); }
    void sendActionsForControlEvents(unsigned events);

    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    unsigned state() const;
    bool isTracking() const { return m_tracking; }
    // Taps in a row on the control: 1 for a first touch down, 2 and more for quick repeats.
    int tapCount() const { return m_tapCount; }
    // Where the touch the control tracks (or tracked last) is, in the control's coordinates;
    // handlers of drag events read it.
    QPointF touchLocation() const { return m_touchLocation; }

    // Ends every touch that a control is tracking; called when an alert comes up over the
    // screen, so no touch below it ends as a tap.
    static void cancelAllTracking();
    void cancelTracking();

protected:
    // Tracking hooks, in the control's coordinates; the defaults make a push button.
    virtual bool beginTracking(const QPointF& point);
    virtual bool continueTracking(const QPointF& point);
    virtual void endTracking(const QPointF& point);
    virtual void cancelTrackingWithEvent();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double click arrives as a press as well: the repeat is counted there.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Target {
        unsigned events;
        Action action;
    };
    std::vector<Target> m_targets;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_enabled = true;
    bool m_tracking = false;
    int m_tapCount = 0;
    qint64 m_lastTouchDownMs = -1;
    QPointF m_lastTouchDownPoint;
    QPointF m_touchLocation;
};
