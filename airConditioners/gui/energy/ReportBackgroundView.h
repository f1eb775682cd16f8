#pragma once

#include "kit/View.h"

class ImageView;

// The background behind an air report: a top piece that points at the report kind shown, a
// stretching middle and a bottom piece.
class ReportBackgroundView : public View {
    Q_OBJECT
public:
    explicit ReportBackgroundView(const QRectF& frame, QWidget* parent = nullptr);

    // 0 day, 1 week, 2 month.
    void setTopImageIndex(int index);
    int topImageIndex() const { return m_topIndex; }
    ImageView* topView() const { return m_topView; }
    ImageView* middleView() const { return m_middleView; }
    ImageView* bottomView() const { return m_bottomView; }

    void layoutSubviews() override;

private:
    ImageView* m_topView;
    ImageView* m_middleView;
    ImageView* m_bottomView;
    int m_topIndex = 0;
};
