#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QTransform>
#include <QWidget>

class GestureRecognizer;
class QPainter;

// The kit's plain view on a QWidget: an integer tag, a frame in points,
// hidden, alpha, user interaction and subviews found again by tag. The static helpers
// work on any widget, so labels, fields and controls share one notion of tag and frame.
class View : public QWidget {
    Q_OBJECT
public:
    // How a view follows a change of its superview's size: the flexible parts share the change.
    enum Autoresizing : unsigned {
        FlexibleNone = 0,
        FlexibleLeftMargin = 1u << 0,
        FlexibleWidth = 1u << 1,
        FlexibleRightMargin = 1u << 2,
        FlexibleTopMargin = 1u << 3,
        FlexibleHeight = 1u << 4,
        FlexibleBottomMargin = 1u << 5,
    };

    explicit View(QWidget* parent = nullptr);
    explicit View(const QRectF& frame, QWidget* parent = nullptr);
    ~View() override;

    static int tagOf(const QWidget* view);
    static void setTagOf(QWidget* view, int tag);
    static QRectF frameOf(const QWidget* view);
    static void setFrameOf(QWidget* view, const QRectF& frame);
    // The root itself when its tag matches, else the first match in depth-first order.
    static QWidget* viewWithTag(QWidget* root, int tag);
    // The first direct subview with the tag; deeper views are not searched.
    static QWidget* subviewWithTag(QWidget* root, int tag);
    static void addSubview(QWidget* parent, QWidget* child);
    // Detaches the view from its parent; whoever holds it then owns it.
    static void removeFromSuperview(QWidget* view);
    static bool isHiddenView(const QWidget* view);
    static void setViewHidden(QWidget* view, bool hidden);
    static QList<QWidget*> subviewsOf(const QWidget* view);

    int tag() const { return tagOf(this); }
    void setTag(int tag) { setTagOf(this, tag); }
    QRectF frame() const { return frameOf(this); }
    virtual void setFrame(const QRectF& frame);
    QRectF bounds() const { return QRectF(QPointF(0, 0), frame().size()); }
    QPointF center() const { return frame().center(); }
    void setCenter(const QPointF& center);
    unsigned autoresizingMask() const { return m_autoresizing; }
    void setAutoresizingMask(unsigned mask) { m_autoresizing = mask; }

    void addSubview(QWidget* child);
    void removeFromSuperview() { removeFromSuperview(this); }
    QWidget* viewWithTag(int tag) { return viewWithTag(this, tag); }
    QList<QWidget*> subviews() const { return subviewsOf(this); }
    void bringSubviewToFront(QWidget* child);
    void sendSubviewToBack(QWidget* child);

    bool isHidden() const { return isHiddenView(this); }
    void setHidden(bool hidden) { setViewHidden(this, hidden); }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    // The layer's transform: applied about the view's centre to its drawing and its subviews',
    // which may then reach outside the frame. Frames and touches keep to the untransformed
    // view. The identity (the default) leaves the view as drawn.
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform& transform);
    // The alpha the view is drawn with: its own times that of every view it lies in (those
    // faded by an effect as a whole count once, through the effect).
    static double inheritedAlpha(const QWidget* view);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    // The layer's corner radius: the background colour fills the frame with its corners rounded
    // by it, and the frame's corners outside them stay clear. 0 (the default) fills it square.
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // A view that paints every point of its frame opaquely (a picture without holes, say):
    // nothing under it is drawn, and a clip playing under it does not draw it again.
    bool isOpaque() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    void setOpaque(bool opaque) { setAttribute(Qt::WA_OpaquePaintEvent, opaque); }
    bool isUserInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }
    // The platform draws subviews outside a view's frame; Qt clips them. A view whose content
    // reaches outside its frame names that area (in its own coordinates) so that it shows.
    void setDrawsOutsideFrame(const QRectF& area);

    // The platform's hit test: the deepest visible, interactive view under the point.
    virtual QWidget* hitTest(const QPointF& point);
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    void setNeedsDisplay() { update(); }

    void addGestureRecognizer(GestureRecognizer* recognizer);
    QList<GestureRecognizer*> gestureRecognizers() const;

    // Where addSubview puts children (a scroll view's content, for example).
    virtual QWidget* contentContainer() { return this; }

    // Stretches everything inside the view horizontally by the factor, as a transform that
    // scales x alone would: subviews keep their frames in points, and their widgets, drawing
    // and touch areas are laid out that much wider (or narrower). 1 leaves them as they are.
    double subviewScaleX() const { return m_subviewScaleX; }
    void setSubviewScaleX(double factor);
    // The product of the horizontal factors of the view's ancestors: how wide one of its
    // points is drawn, in pixels.
    static double scaleXAbove(const QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A view with gesture recognisers takes the touch, so the whole stroke reaches them.
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Drawing of the view's own content, over its background colour.
    virtual void drawRect(QPainter& painter, const QRectF& rect);

private:
    bool holdsSelfPaintingWidget() const;
    void resizeSubviews(const QSizeF& oldSize);
    // The alpha and the transform are drawn by one effect, there while either is in use.
    void updateLayerEffect();

    unsigned m_autoresizing = FlexibleNone;
    double m_alpha = 1.0;
    QTransform m_transform;
    bool m_alphaByEffect = false;  // faded as a whole by an opacity effect, not as it paints
    QColor m_backgroundColor = Qt::transparent;
    double m_cornerRadius = 0;
    bool m_clipsToBounds = false;
    bool m_layoutPending = false;
    // Set by the plain drawRect: a view that draws nothing of its own over a clear background
    // needs no painter (a page over a playing clip is drawn again for every frame).
    bool m_drawsNothing = false;
    QRectF m_overflow;
    double m_subviewScaleX = 1.0;
};
