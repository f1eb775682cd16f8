/*
 * Puts a progress bar and a percentage label into an alert's box. Both views exist only once
 * show() has built the alert, so progress set earlier is kept in the members and copied into the
 * views then; later changes go to both. The message is padded with line breaks at construction to
 * leave space for the bar, and the layout then measures its position from the buttons.
 */
#include "MProgressAlertView.h"

#include "BQProcessingView.h"

#include "kit/Button.h"
#include "kit/Label.h"
#include "kit/ProgressView.h"

namespace {
constexpr double kLineAboveButtons = 20;
constexpr double kLineWithoutButtons = 50;
constexpr double kLabelInset = 50;
}

QString MProgressAlertView::roomForBar(const QString& message, bool hasButtons)
{
    if (!hasButtons)
        return message;
    // A null message becomes one line break, while any other, even an empty one, gets two after
    // its text.
    return message.isNull() ? QString("\n") : message + "\n\n";
}

MProgressAlertView::MProgressAlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                                       const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : AlertView(title, roomForBar(message, !cancelButtonTitle.isEmpty() || !otherButtonTitles.isEmpty()), delegate,
                cancelButtonTitle, otherButtonTitles)
{
}

void MProgressAlertView::show()
{
    // The base class must run first: presentation() becomes the parent of both views, and without
    // it nothing is built.
    AlertView::show();
    View* presentation = this->presentation();
    if (!presentation)
        return;
    m_progressView = new ProgressView(ProgressView::Style::Bar, presentation);
    m_progressView->setProgress(m_progress);
    m_progressLabel = new Label(QRectF(0, 0, 70, 30), presentation);
    m_progressLabel->setTextColor(Qt::white);
    m_progressLabel->setTextAlignment(Qt::AlignHCenter);
    m_progressLabel->setAdjustsFontSizeToFitWidth(true);
    m_progressLabel->setText(m_progressText);
    m_progressLabel->setHidden(true);
    layoutSubviews();
}

void MProgressAlertView::layoutSubviews()
{
    const QRectF box = alertFrame();
    if (!m_progressView || box.isEmpty())
        return;
    double line = box.height();
    bool hasButtons = false;
    for (int i = 0; i < numberOfButtons(); ++i)
        if (Button* button = buttonAtIndex(i)) {
            // The highest button decides. In a box whose top is at 100 and whose height is 200, a
            // button at 250 gives 150, so the bar's centre lands 130 below the box's top; without
            // buttons it would be 200 - 50 = 150.
            line = std::min(line, button->frame().top() - box.top());
            hasButtons = true;
        }
    line = hasButtons ? line - kLineAboveButtons : box.height() - kLineWithoutButtons;
    m_progressView->setCenter(box.topLeft() + QPointF(box.width() / 2, line));
    m_progressLabel->setCenter(box.topLeft() + QPointF(box.width() - kLabelInset, line));
}

void MProgressAlertView::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    m_progressText = BQProcessingView::percentText(progress);
    if (m_progressView)
        m_progressView->setProgress(m_progress);
    if (m_progressLabel)
        m_progressLabel->setText(m_progressText);
}

void MProgressAlertView::stepProgress(double step)
{
    m_progress = std::clamp(m_progress + step, 0.0, 1.0);
    m_progressText = BQProcessingView::percentText(m_progress);
    if (m_progressView)
        m_progressView->setProgress(m_progress);
    if (m_progressLabel)
        m_progressLabel->setText(m_progressText);
}
