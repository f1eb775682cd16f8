/*
 * Scrolls by moving a content view inside a clipped frame: the content's origin is the negated
 * offset. Mouse drags, the wheel and dragBy() all end in setContentOffset(), which places the
 * content and then tells the delegate. A press becomes a drag once it passes the threshold, and
 * endDrag() settles it within the limits or on a page; a press released before that is a tap.
 * Zooming is left to the delegate, which hears of pinches from a recogniser that is enabled only
 * while the zoom limits leave room.
 */
#include "ScrollView.h"

#include "PanGestureRecognizer.h"
#include "PinchGestureRecognizer.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr double kDragThreshold = 6;
}

ScrollView::ScrollView(QWidget* parent)
    : View(parent), m_content(new View(this)), m_pan(new PanGestureRecognizer(this))
{
    setClipsToBounds(true);
    updatePinch();
}

ScrollView::ScrollView(const QRectF& frame, QWidget* parent) : ScrollView(parent)
{
    setFrame(frame);
}

void ScrollView::setContentSize(const QSizeF& size)
{
    m_contentSize = size;
    updateContentGeometry();
    contentMoved();
}

QSizeF ScrollView::visibleContentSize() const
{
    // Only the width is scaled: a view 320 wide at a factor of 2 shows 160 content points across.
    return {width() / contentScaleX(), double(height())};
}

void ScrollView::setContentScaleX(double factor)
{
    setSubviewScaleX(factor);
    updateContentGeometry();
}

void ScrollView::setMinimumZoomScale(double scale)
{
    m_minimumZoomScale = scale;
    updatePinch();
}

void ScrollView::setMaximumZoomScale(double scale)
{
    m_maximumZoomScale = scale;
    updatePinch();
}

void ScrollView::updatePinch()
{
    // Runs at construction and again whenever a zoom limit changes; the recogniser is made once
    // and afterwards only switched on or off.
    if (!m_pinch) {
        m_pinch = new PinchGestureRecognizer([this](GestureRecognizer* recognizer) {
            if (!m_delegate)
                return;
            // The delegate decides; a view it names would be zoomed by the platform, which this
            // view leaves to the delegate's own scaling.
            if (recognizer->state() == GestureRecognizer::State::Began)
                m_zoomingView = m_delegate->viewForZoomingInScrollView(this);
            else if (recognizer->state() == GestureRecognizer::State::Ended)
                m_delegate->scrollViewDidEndZooming(this, m_zoomingView, m_pinch->scale());
        });
        m_pinch->setObjectName("pinchGestureRecognizer");
        addGestureRecognizer(m_pinch);
    }
    const bool zooms = m_maximumZoomScale > m_minimumZoomScale;
    m_pinch->setEnabled(zooms);
    // Only a view that zooms takes touches itself; elsewhere they arrive as the mouse.
    setAttribute(Qt::WA_AcceptTouchEvents, zooms);
}

// Content 1000 high in a view 400 high with a bottom inset of 50 scrolls down to 650. When the
// content is smaller than the view, the upper limit falls back to the lower one, which std::clamp
// needs to have a valid range.
QPointF ScrollView::clampedOffset(const QPointF& offset) const
{
    const QSizeF visible = visibleContentSize();
    const double minX = -m_inset.left();
    const double minY = -m_inset.top();
    const double maxX = std::max(minX, m_contentSize.width() + m_inset.right() - visible.width());
    const double maxY = std::max(minY, m_contentSize.height() + m_inset.bottom() - visible.height());
    return {std::clamp(offset.x(), minX, maxX), std::clamp(offset.y(), minY, maxY)};
}

// Takes the offset as it is, beyond the limits too, so callers that want it inside must clamp
// first. The unnamed flag has no effect: the move is immediate.
void ScrollView::setContentOffset(const QPointF& offset, bool)
{
    m_offset = offset;
    updateContentGeometry();
    contentMoved();
    if (m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

int ScrollView::currentPage() const
{
    // Rounds to the nearest page: an offset of 500 in a view 320 wide is page 2.
    return width() > 0 ? int(std::lround(m_offset.x() / width())) : 0;
}

void ScrollView::updateContentGeometry()
{
    const QSizeF visible = visibleContentSize();
    // At least as large as the visible area, so small content still covers the view.
    const QSizeF size(std::max(m_contentSize.width(), visible.width()), std::max(m_contentSize.height(), visible.height()));
    m_content->setFrame(QRectF(-m_offset, size));
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    updateContentGeometry();
}

void ScrollView::beginDrag()
{
    m_dragging = true;
    if (m_delegate)
        m_delegate->scrollViewWillBeginDragging(this);
}

void ScrollView::endDrag(const QPointF& translation)
{
    m_dragging = false;
    QPointF target = clampedOffset(m_offset);
    if (m_paging && width() > 0 && height() > 0) {
        // Counted from the page where the press began, not from the present offset, so one drag
        // turns one page at most, however far it went. A finger moving left has a negative
        // translation and leads to the next page.
        const double startPage = std::round(m_pressOffset.x() / width());
        double page = startPage;
        if (translation.x() <= -kPageTurnDistance)
            page += 1;
        else if (translation.x() >= kPageTurnDistance)
            page -= 1;
        // A partly filled last page counts as well: content 700 wide in a view 320 wide has three
        // pages, the last being 2.
        const double lastPage = std::max(0.0, std::ceil(m_contentSize.width() / width()) - 1);
        target.setX(std::clamp(page, 0.0, lastPage) * width());
    }
    // Compared before the offset is set, since afterwards the two would be equal. The delegate
    // hears the end of the drag first, then the scroll, then the end of the settling, all within
    // this call.
    const bool settles = target != m_offset;
    if (m_delegate)
        m_delegate->scrollViewDidEndDragging(this, settles);
    setContentOffset(target);
    if (m_delegate && settles)
        m_delegate->scrollViewDidEndDecelerating(this);
}

void ScrollView::dragBy(const QPointF& translation)
{
    // endDrag() reads the start page from the press offset, so it must be set here as a mouse
    // press would set it.
    m_pressOffset = m_offset;
    beginDrag();
    QPointF offset = m_pressOffset - translation;
    setContentOffset(m_bounces ? offset : clampedOffset(offset));
    endDrag(translation);
}

// Forgetting the press makes the following moves and the release do nothing until the next press;
// a drag already running goes on.
void ScrollView::cancelTap()
{
    if (!m_dragging)
        m_pressed = false;
}

void ScrollView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored event passes on to the parent widget.
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressPoint = event->position();
    m_pressOffset = m_offset;
}

void ScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !m_scrollEnabled)
        return;
    const QPointF moved = event->position() - m_pressPoint;
    if (!m_dragging && std::hypot(moved.x(), moved.y()) < kDragThreshold)
        return;
    const QPointF inWindow = mapTo(window(), event->position());
    if (!m_dragging) {
        beginDrag();
        m_pan->began(inWindow);
    }
    // The finger moves pixels; the offset counts content points.
    const QPointF translation(moved.x() / contentScaleX(), moved.y());
    // Worked out from the press each time rather than added up from move to move, so the content
    // is under the finger again once it comes back from beyond a limit.
    const QPointF offset = m_pressOffset - translation;
    setContentOffset(m_bounces ? offset : clampedOffset(offset));
    m_pan->moved(inWindow);
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    const QPointF moved = event->position() - m_pressPoint;
    if (m_dragging) {
        endDrag(QPointF(moved.x() / contentScaleX(), moved.y()));
        m_pan->ended(mapTo(window(), event->position()));
    } else
        tapped(QPointF(event->position().x() / contentScaleX(), event->position().y()) + m_offset);
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    if (!m_scrollEnabled)
        return;
    // A notch of 120 moves the content by 30 points, and turning away from the user lowers the
    // offset. The wheel stops at the limits even when drags may bounce.
    setContentOffset(clampedOffset(m_offset - QPointF(event->angleDelta()) / 4));
}
