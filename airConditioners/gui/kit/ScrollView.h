#pragma once

#include "View.h"

#include <QMarginsF>
#include <QPointer>

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;

// The scroll-view delegate hooks the screens use; all optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView*) {}
    virtual void scrollViewWillBeginDragging(ScrollView*) {}
    virtual void scrollViewDidEndDragging(ScrollView*, bool willDecelerate) {}
    virtual void scrollViewDidEndDecelerating(ScrollView*) {}
    // Asked when a pinch begins on a scroll view whose zoom limits differ; the view to zoom,
    // or nullptr for none (the delegate may then scale the content itself).
    virtual QWidget* viewForZoomingInScrollView(ScrollView*) { return nullptr; }
    virtual void scrollViewDidEndZooming(ScrollView*, QWidget*, double) {}
};

// The kit's scroll view: subviews live on a content plane that moves by the
// content offset; a finger drags it, and with paging it settles on whole pages.
class ScrollView : public View {
    Q_OBJECT
public:
    static constexpr double kPageTurnDistance = 40;  // a shorter drag falls back to the page

    explicit ScrollView(QWidget* parent = nullptr);
    explicit ScrollView(const QRectF& frame, QWidget* parent = nullptr);

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);
    QPointF contentOffset() const { return m_offset; }
    // Room around the content that scrolling may show (a bar over the bottom, for example).
    QMarginsF contentInset() const { return m_inset; }
    void setContentInset(const QMarginsF& inset) { m_inset = inset; }
    void setContentOffset(const QPointF& offset, bool animated = false);
    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    void setShowsHorizontalScrollIndicator(bool) {}
    void setShowsVerticalScrollIndicator(bool) {}
    ScrollViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }

    // Pinching: only a scroll view whose zoom limits differ takes pinches; when one begins it
    // asks its delegate for the view to zoom. The pinch's scale is read from its recogniser.
    double minimumZoomScale() const { return m_minimumZoomScale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMinimumZoomScale(double scale);
    void setMaximumZoomScale(double scale);
    PinchGestureRecognizer* pinchGestureRecognizer() const { return m_pinch; }

    // Stretches the content horizontally by the factor, the frame staying as it is: the
    // content is drawn that much wider and a point of it takes that many pixels, so the view
    // shows width / factor points of it. Offsets and content size stay in points.
    double contentScaleX() const { return subviewScaleX(); }
    void setContentScaleX(double factor);
    // The part of the content the view shows, in content points.
    QSizeF visibleContentSize() const;

    // The page the offset shows (horizontal paging).
    int currentPage() const;
    // Drags the content by a finger's movement as a user would, then lets it settle.
    void dragBy(const QPointF& translation);
    // The touch under way, unless it drags the content, ends without a tap: for a recogniser
    // on the view that took the touch for itself (a long press), so the touch is not also a tap.
    void cancelTap();

    QWidget* contentContainer() override { return m_content; }
    // The recogniser of the view's drags, to which others may add targets.
    PanGestureRecognizer* panGestureRecognizer() const { return m_pan; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A touch that did not move: a tap at the point in content coordinates.
    virtual void tapped(const QPointF&) {}
    // After every change of the content's offset or size (the offset's before the delegate
    // hears of it).
    virtual void contentMoved() {}

private:
    QPointF clampedOffset(const QPointF& offset) const;
    void beginDrag();
    void endDrag(const QPointF& translation);
    void updateContentGeometry();
    void updatePinch();

    View* m_content;
    PanGestureRecognizer* m_pan;
    PinchGestureRecognizer* m_pinch = nullptr;
    QPointer<QWidget> m_zoomingView;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 1;
    QSizeF m_contentSize;
    QMarginsF m_inset;
    QPointF m_offset;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_scrollEnabled = true;
    ScrollViewDelegate* m_delegate = nullptr;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPoint;
    QPointF m_pressOffset;
};
