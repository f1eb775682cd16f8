#include "VideoFrameView.h"

#include <QPainter>
#include <QVideoFrame>

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_clock.start();
}

void VideoFrameView::showFrame(const QVideoFrame& frame)
{
    // Hidden (another page or tab is shown): nothing to paint, nothing to keep.
    if (!frame.isValid() || !isVisible())
        return;
    // Only the newest frame is kept; it becomes a picture when the widget is next painted. The
    // conversion is the costly part: done once per paint, it never falls behind the decoder,
    // so frames never pile up ahead of the user's input on the main thread.
    m_frame = frame;
    m_frameConverted = false;
    // A frame that follows the last one painted too closely waits for the next: the newest
    // frame is kept, so the clip's last picture before a pause is still shown when painted.
    if (!m_pacer.take(m_clock.nsecsElapsed() / 1e6))
        return;
    // Until the first frame the page shows through; from then on each frame covers the widget.
    if (!testAttribute(Qt::WA_OpaquePaintEvent))
        setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    if (!m_frameConverted && m_frame.isValid()) {
        m_image = m_frame.toImage().convertToFormat(QImage::Format_RGB32);
        m_frameConverted = true;
        ++m_frames;
        // Readable without this library's symbols (the app's tests ask it).
        setProperty(kFramesShownProperty, m_frames);
    }
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QSizeF area = size();
    const QSizeF drawn = QSizeF(m_image.size()).scaled(area, Qt::KeepAspectRatioByExpanding);
    const QRectF target((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawImage(target, m_image);
}
