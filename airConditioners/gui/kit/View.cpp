/*
 * Keeps tags, frames and hidden flags as dynamic properties on plain QWidgets, so the static
 * helpers serve labels and View objects alike. A frame is set in fractional points, multiplied by
 * the horizontal factors of the ancestors, rounded to a widget geometry and remembered with it; a
 * size change then passes to the subviews through their autoresizing masks. Painting multiplies
 * the alphas up the parent chain, leaving out views that a ViewLayerEffect fades as a whole. Hit
 * testing walks the child list from front to back.
 */
#include "View.h"

#include "GestureRecognizer.h"
#include "ViewLayerEffect.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {
constexpr const char* kTagProperty = "kitTag";
constexpr const char* kFrameProperty = "kitFrame";
constexpr const char* kHiddenProperty = "kitHidden";
constexpr const char* kOverflowProperty = "kitOverflow";
// The widget geometry that the stored frame was last turned into.
constexpr const char* kAppliedProperty = "kitApplied";
constexpr double kInvisibleAlpha = 0.01;  // the platform ignores touches below this
}

View::View(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Qt leaves a child hidden when it is created under a parent already on screen, so it is shown
    // here; without a parent, show() would open it as a window.
    if (parent)
        show();
}

View::View(const QRectF& frame, QWidget* parent) : View(parent)
{
    // During construction the virtual setFrame() resolves to View's own, so an override in a
    // subclass does not run for this first frame.
    setFrameOf(this, frame);
}

View::~View() = default;

int View::tagOf(const QWidget* view)
{
    return view ? view->property(kTagProperty).toInt() : 0;
}

void View::setTagOf(QWidget* view, int tag)
{
    if (view)
        view->setProperty(kTagProperty, tag);
}

namespace {

QRect scaledGeometry(const QRectF& frame, double scaleX)
{
    if (scaleX == 1.0)
        return frame.toRect();
    // Only x and width stretch: a frame of (10, 0, 100, 50) at factor 1.5 becomes the geometry
    // (15, 0, 150, 50).
    return QRectF(frame.x() * scaleX, frame.y(), frame.width() * scaleX, frame.height()).toRect();
}

void applyGeometry(QWidget* view, const QRect& geometry)
{
    // Both lines belong together: frameOf() trusts the stored frame only while the recorded
    // geometry equals the real one. The record is written first because setGeometry() can run
    // resizeEvent() and layoutSubviews() at once, and they may ask for the frame.
    view->setProperty(kAppliedProperty, geometry);
    view->setGeometry(geometry);
}

}  // namespace

QRectF View::frameOf(const QWidget* view)
{
    if (!view)
        return {};
    // Geometry is in whole pixels, possibly stretched, so the stored value is what keeps a frame
    // at x 10.4 from reading back as 10.
    const QVariant stored = view->property(kFrameProperty);
    // A layout or the window system may have moved the widget since: trust the geometry then.
    if (stored.isValid() && view->property(kAppliedProperty).toRect() == view->geometry())
        return stored.toRectF();
    return QRectF(view->geometry());
}

void View::setFrameOf(QWidget* view, const QRectF& frame)
{
    if (!view)
        return;
    if (auto* kitView = qobject_cast<View*>(view)) {
        kitView->setFrame(frame);
        return;
    }
    view->setProperty(kFrameProperty, frame);
    applyGeometry(view, scaledGeometry(frame, scaleXAbove(view)));
}

void View::setFrame(const QRectF& frame)
{
    const QSizeF oldSize = this->frame().size();
    setProperty(kFrameProperty, frame);
    const double scaleX = scaleXAbove(this);
    if (m_overflow.isEmpty()) {
        applyGeometry(this, scaledGeometry(frame, scaleX));
    } else {
        // Qt clips children to their parent: grow the widget so that content outside the frame shows.
        const QRectF grown = QRectF(QPointF(0, 0), frame.size()).united(m_overflow).translated(frame.topLeft());
        // With a frame of (10, 20, 100, 50) and an overflow of (0, 0, 100, 80) the widget becomes
        // (10, 20, 100, 80), while frame() still reports a height of 50.
        applyGeometry(this, scaledGeometry(grown, scaleX));
    }
    if (oldSize != frame.size() && !oldSize.isEmpty())
        resizeSubviews(oldSize);
}

namespace {
// One axis of a subview's frame (its start and length) after its superview grew by delta:
// the flexible parts among the leading margin, the length and the trailing margin share it.
std::pair<double, double> resizedAxis(double start, double length, double delta, bool leading, bool flexibleLength,
                                      bool trailing)
{
    const int parts = int(leading) + int(flexibleLength) + int(trailing);
    if (parts == 0)
        return {start, length};
    // With all three parts flexible and a delta of 30, each gets 10: start 10 and length 100
    // become 20 and 110, and the remaining 10 widens the trailing margin. Shrinking stops the
    // length at 0.
    const double share = delta / parts;
    return {start + (leading ? share : 0), std::max(0.0, length + (flexibleLength ? share : 0))};
}
}  // namespace

void View::resizeSubviews(const QSizeF& oldSize)
{
    const QSizeF delta = frame().size() - oldSize;
    for (QWidget* child : subviewsOf(this)) {
        auto* view = qobject_cast<View*>(child);
        const unsigned mask = view ? view->autoresizingMask() : FlexibleNone;
        if (mask == FlexibleNone)
            continue;
        const QRectF old = view->frame();
        const auto [x, width] = resizedAxis(old.x(), old.width(), delta.width(), mask & FlexibleLeftMargin,
                                            mask & FlexibleWidth, mask & FlexibleRightMargin);
        const auto [y, height] = resizedAxis(old.y(), old.height(), delta.height(), mask & FlexibleTopMargin,
                                             mask & FlexibleHeight, mask & FlexibleBottomMargin);
        view->setFrame(QRectF(x, y, width, height));
    }
}

double View::scaleXAbove(const QWidget* view)
{
    double factor = 1.0;
    // The view's own factor does not count, as it applies to what lies inside. The walk stops at
    // the window, whose factor is not counted either. Nested factors of 2 and 1.5 give 3.
    for (const QWidget* parent = view ? view->parentWidget() : nullptr; parent && !parent->isWindow();
         parent = parent->parentWidget())
        if (auto* kitParent = qobject_cast<const View*>(parent))
            factor *= kitParent->m_subviewScaleX;
    return factor;
}

void View::setSubviewScaleX(double factor)
{
    if (factor <= 0 || factor == m_subviewScaleX)
        return;
    // Frames are read before any geometry changes, then every widget inside is laid out again.
    const QList<QWidget*> inside = findChildren<QWidget*>();
    std::vector<std::pair<QWidget*, QRectF>> frames;
    for (QWidget* widget : inside)
        if (!widget->isWindow() && widget->property(kFrameProperty).isValid())
            frames.emplace_back(widget, frameOf(widget));
    m_subviewScaleX = factor;
    for (const auto& [widget, frame] : frames)
        setFrameOf(widget, frame);
    update();
}

void View::setDrawsOutsideFrame(const QRectF& area)
{
    m_overflow = area;
    setProperty(kOverflowProperty, !area.isEmpty());
    setFrame(frame());
}

void View::setCenter(const QPointF& center)
{
    QRectF f = frame();
    f.moveCenter(center);
    setFrame(f);
}

QWidget* View::viewWithTag(QWidget* root, int tag)
{
    if (!root)
        return nullptr;
    if (tagOf(root) == tag)
        return root;
    for (QWidget* child : subviewsOf(root))
        if (QWidget* found = viewWithTag(child, tag))
            return found;
    return nullptr;
}

QWidget* View::subviewWithTag(QWidget* root, int tag)
{
    for (QWidget* child : subviewsOf(root))
        if (tagOf(child) == tag)
            return child;
    return nullptr;
}

QList<QWidget*> View::subviewsOf(const QWidget* view)
{
    QList<QWidget*> result;
    if (!view)
        return result;
    // Qt's child list runs from back to front, and raise() and lower() reorder it, so callers can
    // read the result as the stacking order.
    for (QObject* child : view->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            result.append(widget);
    return result;
}

void View::addSubview(QWidget* parent, QWidget* child)
{
    if (!parent || !child)
        return;
    QWidget* container = parent;
    if (auto* kitParent = qobject_cast<View*>(parent))
        container = kitParent->contentContainer();
    // Taken before the move, because the new ancestors may have another horizontal factor;
    // setFrameOf() then applies the same points under them.
    const QRectF frame = frameOf(child);
    if (child->parentWidget() != container)
        child->setParent(container);
    setFrameOf(child, frame);
    child->raise();
    // setParent() hides a widget, so it has to be shown again unless it was hidden on purpose
    // through setViewHidden().
    if (!isHiddenView(child))
        child->show();
}

void View::addSubview(QWidget* child)
{
    addSubview(this, child);
}

void View::removeFromSuperview(QWidget* view)
{
    if (!view || !view->parentWidget())
        return;
    // A detached view has no ancestors to stretch it, so its frame in points is applied unscaled
    // and stays readable until it is added elsewhere.
    const QRectF frame = frameOf(view);
    view->hide();
    view->setParent(nullptr);
    view->setProperty(kFrameProperty, frame);
    applyGeometry(view, frame.toRect());
}

void View::bringSubviewToFront(QWidget* child)
{
    if (child && child->parentWidget() == contentContainer())
        child->raise();
}

void View::sendSubviewToBack(QWidget* child)
{
    if (child && child->parentWidget() == contentContainer())
        child->lower();
}

bool View::isHiddenView(const QWidget* view)
{
    return view && view->property(kHiddenProperty).toBool();
}

void View::setViewHidden(QWidget* view, bool hidden)
{
    if (!view)
        return;
    view->setProperty(kHiddenProperty, hidden);
    if (hidden)
        view->hide();
    else if (view->parentWidget())  // a detached view must not turn into a window of its own
        view->show();
}

void View::setAlpha(double alpha)
{
    m_alpha = qBound(0.0, alpha, 1.0);
    updateLayerEffect();
    update();
}

void View::setTransform(const QTransform& transform)
{
    m_transform = transform;
    updateLayerEffect();
    update();
}

void View::updateLayerEffect()
{
    // The alpha is drawn as the view paints (its subviews with it): no picture of it is
    // rendered off screen first, as an effect would. A transform needs the layer drawn by an
    // effect, and so does an alpha over a widget inside that paints itself (a text entry, a
    // video) and knows nothing of it; the effect then draws the alpha too.
    const bool byEffect = !m_transform.isIdentity() || (m_alpha < 1.0 && holdsSelfPaintingWidget());
    auto* effect = qobject_cast<ViewLayerEffect*>(graphicsEffect());
    // Recorded before the early return, since inheritedAlpha() reads it to leave out an alpha that
    // the effect already applies; otherwise a view at 0.5 would show at 0.25.
    m_alphaByEffect = byEffect;
    if (!byEffect) {
        if (effect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new ViewLayerEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(m_alpha);
    effect->setLayerTransform(m_transform);
}

bool View::holdsSelfPaintingWidget() const
{
    const auto widgets = findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* widget) { return !qobject_cast<const View*>(widget); });
}

double View::inheritedAlpha(const QWidget* view)
{
    double alpha = 1.0;
    // A view at 0.5 inside another at 0.5 paints at 0.25. When an effect fades the outer one, the
    // inner paints at 0.5 and the effect applies the rest to the whole.
    for (const QWidget* widget = view; widget && alpha > 0; widget = widget->parentWidget())
        if (const auto* kitView = qobject_cast<const View*>(widget); kitView && !kitView->m_alphaByEffect)
            alpha *= kitView->m_alpha;
    return alpha;
}

void View::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void View::setCornerRadius(double radius)
{
    m_cornerRadius = std::max(0.0, radius);
    update();
}

bool View::isUserInteractionEnabled() const
{
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void View::setUserInteractionEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

QWidget* View::hitTest(const QPointF& point)
{
    // isHidden() here is the kit's flag, not QWidget's, so a view in a window that is not shown
    // can still be hit.
    if (isHidden() || m_alpha < kInvisibleAlpha || !isUserInteractionEnabled())
        return nullptr;
    if (!QRectF(rect()).contains(point))
        return nullptr;
    const QList<QWidget*> children = subviewsOf(this);
    // Starts from the last child, the topmost, so the front view wins where siblings overlap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QWidget* child = *it;
        const QPointF local = point - QPointF(child->pos());
        if (auto* kitChild = qobject_cast<View*>(child)) {
            if (QWidget* found = kitChild->hitTest(local))
                return found;
        } else if (!isHiddenView(child) && !child->testAttribute(Qt::WA_TransparentForMouseEvents)
                   && QRectF(child->rect()).contains(local)) {
            return child;
        }
    }
    return this;
}

QSizeF View::sizeThatFits(const QSizeF&) const
{
    return frame().size();
}

void View::sizeToFit()
{
    QRectF f = frame();
    f.setSize(sizeThatFits(f.size()));
    setFrame(f);
}

void View::setNeedsLayout()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    // Runs once control is back in the event loop, so several requests share one pass. With this
    // as its context, the timer does nothing once the view is destroyed.
    QTimer::singleShot(0, this, [this] { layoutIfNeeded(); });
}

void View::layoutIfNeeded()
{
    m_layoutPending = false;
    layoutSubviews();
}

void View::addGestureRecognizer(GestureRecognizer* recognizer)
{
    if (recognizer)
        recognizer->attachTo(this);
}

QList<GestureRecognizer*> View::gestureRecognizers() const
{
    return GestureRecognizer::recognizersOf(this);
}

void View::mousePressEvent(QMouseEvent* event)
{
    // An ignored press goes on to the parent widget, so an ancestor gets its chance to take it.
    if (GestureRecognizer::recognizersOf(this).isEmpty())
        event->ignore();
    else
        event->accept();
}

void View::paintEvent(QPaintEvent*)
{
    // The flag is set only once a paint has reached the plain drawRect(); overrides that do not
    // call it leave it false and are painted.
    if (m_drawsNothing && m_backgroundColor.alpha() == 0)
        return;
    const double alpha = inheritedAlpha(this);
    if (alpha <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(alpha);
    // Inside a horizontally stretched view the drawing is made in points and stretched with it.
    const double scaleX = scaleXAbove(this);
    QRectF area(rect());
    if (scaleX != 1.0) {
        painter.scale(scaleX, 1.0);
        // A widget 150 pixels wide at factor 1.5 is drawn as 100 points, so drawRect() overrides
        // need not know of the stretch.
        area.setWidth(area.width() / scaleX);
    }
    if (m_backgroundColor.alpha() > 0 && m_cornerRadius > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_backgroundColor);
        painter.drawRoundedRect(area, m_cornerRadius, m_cornerRadius);
        painter.restore();
    } else if (m_backgroundColor.alpha() > 0) {
        painter.fillRect(area, m_backgroundColor);
    }
    drawRect(painter, area);
}

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void View::drawRect(QPainter&, const QRectF&)
{
    m_drawsNothing = true;
}
