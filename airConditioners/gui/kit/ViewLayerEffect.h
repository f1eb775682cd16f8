#pragma once

#include <QGraphicsOpacityEffect>
#include <QTransform>

// What a view's layer adds to its drawing: the alpha, and a transform (scale, rotation)
// applied about the view's centre to the view and everything inside it, drawn outside its
// frame where it grows. One effect carries both, as a widget holds only one.
class ViewLayerEffect : public QGraphicsOpacityEffect {
    Q_OBJECT
public:
    explicit ViewLayerEffect(QObject* parent = nullptr);

    QTransform layerTransform() const { return m_transform; }
    void setLayerTransform(const QTransform& transform);
    // The transform as it applies to a rectangle of the view: about the rectangle's centre.
    static QTransform aboutCentre(const QTransform& transform, const QRectF& rect);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QTransform m_transform;
};
