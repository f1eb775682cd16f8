#include "VideoFrameView.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent), m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid())
            return;
        m_image = frame.toImage();
        ++m_frames;
        // Readable without this library's symbols (the app's tests ask it).
        setProperty(kFramesShownProperty, m_frames);
        update();
    });
}

void VideoFrameView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF area = size();
    QSizeF drawn = QSizeF(m_image.size()).scaled(area, Qt::KeepAspectRatioByExpanding);
    const QRectF target((area.width() - drawn.width()) / 2, (area.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawImage(target, m_image);
}
