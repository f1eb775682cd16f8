/*
 * Holds a progress value in a bar and writes it as a percentage into a label, both made on first
 * use. The bar is the only store of the value, so reading and stepping go through it.
 */
#include "MProgressview.h"

#include "BQProcessingView.h"

#include "kit/Label.h"
#include "kit/ProgressView.h"

MProgressview::MProgressview(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

MProgressview::~MProgressview()
{
    // Made without a parent, so they are freed here.
    delete m_progressView;
    delete m_progressLabel;
}

void MProgressview::initProcessingView()
{
    if (m_progressView)
        return;
    m_progressView = new ProgressView(ProgressView::Style::Bar);
    m_progressLabel = new Label(QRectF(0, 0, 70, 30));
    m_progressLabel->setTextColor(Qt::white);
    m_progressLabel->setTextAlignment(Qt::AlignHCenter);
    m_progressLabel->setAdjustsFontSizeToFitWidth(true);
}

void MProgressview::setProgress(double progress)
{
    initProcessingView();
    m_progressView->setProgress(progress);
    m_progressLabel->setText(BQProcessingView::percentText(progress));
}

// Answers 0 while no bar has been made, and does not make one.
double MProgressview::getProgress() const
{
    return m_progressView ? m_progressView->progress() : 0;
}

void MProgressview::stepProgress(double step)
{
    initProcessingView();
    m_progressView->setProgress(m_progressView->progress() + step);
    // The text is made from the value read back from the bar, so the two agree even if the bar
    // limits it.
    m_progressLabel->setText(BQProcessingView::percentText(m_progressView->progress()));
}
