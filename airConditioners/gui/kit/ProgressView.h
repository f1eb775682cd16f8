#pragma once

#include "View.h"

// The platform's progress bar: a track filled to the progress, kept between 0 and 1.
class ProgressView : public View {
    Q_OBJECT
public:
    enum class Style { Default = 0, Bar = 1 };
    static constexpr double kBarHeight = 9;

    explicit ProgressView(Style style = Style::Default, QWidget* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    Style style() const { return m_style; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    Style m_style;
    double m_progress = 0;
};
