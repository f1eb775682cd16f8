#pragma once

#include "kit/View.h"

class QVariantAnimation;

// The score ring of the air report: a faint full circle with the share of the score drawn over
// it clockwise from the top. Until a progress is set the whole ring shows.
class CircularProgressView : public View {
    Q_OBJECT
public:
    static constexpr double kLineWidth = 4;
    static constexpr int kAnimationMs = 400;

    explicit CircularProgressView(const QRectF& frame, QWidget* parent = nullptr);

    float progress() const { return m_progress; }
    void setProgress(float progress) { setProgress(progress, false); }
    // With animation the drawn arc runs from where it stands to the new end.
    void setProgress(float progress, bool animated);
    // The end of the arc as drawn now (0 to 1).
    double strokeEnd() const { return m_strokeEnd; }
    bool isAnimating() const;

    static QColor trackColor() { return QColor(255, 255, 255, 128); }
    static QColor progressColor() { return QColor(69, 196, 235); }

    void setFrame(const QRectF& frame) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_progress = 0;
    double m_strokeEnd = 1;
    QVariantAnimation* m_animation = nullptr;
    bool m_applyingOverflow = false;
};
