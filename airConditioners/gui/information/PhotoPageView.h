#pragma once

#include "kit/ScrollView.h"

class ImageView;

// One page of the photo browser: a scroll view that zooms its picture between a least and a
// greatest scale (a pinch; Ctrl and the wheel on a desktop).
class PhotoPageView : public ScrollView {
    Q_OBJECT
public:
    explicit PhotoPageView(const QRectF& frame, QWidget* parent = nullptr);

    double zoomScale() const { return m_zoom; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minimum; }
    double maximumZoomScale() const { return m_maximum; }
    void setZoomRange(double minimum, double maximum);
    // The view that zooms: the first subview of the content, when it has one.
    QWidget* viewForZooming() const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    double m_zoom = 1;
    double m_minimum = 1;
    double m_maximum = 1;
    QRectF m_unzoomedFrame;
};
