/*
 * Builds a background from three stacked images: a top and a bottom of fixed height and a middle
 * that takes the rest. Changing the top index swaps the picture but not the layout.
 */
#include "ReportBackgroundView.h"

#include "kit/Image.h"
#include "kit/ImageView.h"

namespace {
constexpr double kTopHeight = 14;
constexpr double kBottomHeight = 6;
}  // namespace

ReportBackgroundView::ReportBackgroundView(const QRectF& frame, QWidget* parent)
    : View(frame, parent),
      m_topView(new ImageView(Image::named("report_background_top_0"), this)),
      m_middleView(new ImageView(Image::named("report_background_middle"), this)),
      m_bottomView(new ImageView(Image::named("report_background_bottom"), this))
{
    setObjectName("reportBackground");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The base constructor cannot reach this override, so the pieces are placed here.
    layoutSubviews();
}

void ReportBackgroundView::setTopImageIndex(int index)
{
    m_topIndex = index;
    m_topView->setImage(Image::named(QString("report_background_top_%1").arg(index)));
}

void ReportBackgroundView::layoutSubviews()
{
    const QRectF area = bounds();
    m_topView->setFrame(QRectF(0, 0, area.width(), kTopHeight));
    // The 20 is the sum of both fixed heights and must change with them: a height of 100 leaves
    // 80.
    m_middleView->setFrame(QRectF(0, kTopHeight, area.width(), area.height() - 20));
    m_bottomView->setFrame(QRectF(0, area.height() - kBottomHeight, area.width(), kBottomHeight));
}
