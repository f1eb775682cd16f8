/*
 * Makes a bar and a percentage label as child views once, at construction, then keeps them in
 * step: a change of progress goes to the bar first and the label's text is written after it. The
 * bar holds the one stored value, so reading the progress asks the bar.
 */
#include "BQProcessingView.h"

#include "kit/Label.h"
#include "kit/ProgressView.h"
#include "kit/Screen.h"

namespace {
constexpr QRectF kLabelFrame{200, 0, 50, 30};
}

BQProcessingView::BQProcessingView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    initProcessingView();
}

bool BQProcessingView::CurrentVersionIsIOS7()
{
    return Screen::isIos7OrLater();
}

QString BQProcessingView::percentText(double progress)
{
    // Rounds to whole percent and pads to two characters: 0.056 gives " 6%", 1.0 gives "100%".
    return QString::asprintf("%2.0f%%", progress * 100);
}

void BQProcessingView::initProcessingView()
{
    m_progressView = new ProgressView(ProgressView::Style::Bar, this);
    m_progressView->setObjectName("processingBar");
    // The size the bar gave itself is kept; only its origin is replaced.
    const QRectF made = m_progressView->frame();
    m_progressView->setFrame(QRectF(kBarOrigin, made.size()));
    m_progressLabel = new Label(kLabelFrame, this);
    m_progressLabel->setObjectName("processingLabel");
    m_progressLabel->setTextColor(CurrentVersionIsIOS7() ? Qt::black : Qt::white);
    m_progressLabel->setTextAlignment(Qt::AlignHCenter);
    m_progressLabel->setAdjustsFontSizeToFitWidth(true);
    m_progressLabel->setHidden(true);
    // The bar reaches past the view's own width, as its artwork is drawn.
    setDrawsOutsideFrame(m_progressView->frame());
}

void BQProcessingView::setProgress(double progress)
{
    m_progressView->setProgress(progress);
    m_progressLabel->setText(percentText(progress));
}

double BQProcessingView::getProgress() const
{
    return m_progressView->progress();
}

void BQProcessingView::stepProgress(double step)
{
    m_progressView->setProgress(m_progressView->progress() + step);
    // The text is made from the value read back from the bar, so it matches what the bar holds
    // after the step.
    m_progressLabel->setText(percentText(m_progressView->progress()));
}
