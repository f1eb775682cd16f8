#pragma once

#include "kit/View.h"

#include <QPointF>

class QTimer;
class UIDraggableView;

class UIDraggableViewDelegate {
public:
    virtual ~UIDraggableViewDelegate() = default;
    virtual void onUIDraggableViewStartDragging(UIDraggableView* view) { (void)view; }
    virtual void onUIDraggableViewFinishedDragging(UIDraggableView* view) { (void)view; }
};

// A view that follows the finger inside its parent while drag is on, kept wholly inside the
// parent's bounds. A touch that does not move is a tap: single taps are told once a double
// tap can no longer follow, double taps at once.
class UIDraggableView : public View {
    Q_OBJECT
public:
    explicit UIDraggableView(const QRectF& frame, QWidget* parent = nullptr);

    UIDraggableViewDelegate* dragDelegate() const { return m_dragDelegate; }
    void setDragDelegate(UIDraggableViewDelegate* delegate) { m_dragDelegate = delegate; }
    bool isDragEnabled() const { return m_dragEnabled; }
    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    bool isDragging() const { return m_dragging; }

signals:
    void singleTapped();
    void doubleTapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void viewDragged(const QPointF& translation);

    UIDraggableViewDelegate* m_dragDelegate = nullptr;
    bool m_dragEnabled = true;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_last;
    QPointF m_pressPoint;
    QTimer* m_singleTapTimer;
};
