#include "GifPlayManagerView.h"

#include "kit/Timer.h"

#include "util/Log.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

GifPlayManagerView::GifPlayManagerView(const QRectF& frame, const QString& filePath, bool needStop, double playRate,
                                       QWidget* parent)
    : View(frame, parent), m_needStop(needStop)
{
    start(filePath, playRate);
}

GifPlayManagerView::GifPlayManagerView(const QRectF& frame, const QStringList& filePaths, bool needStop,
                                       double playRate, QWidget* parent)
    : View(frame, parent), m_cycleGifCount(unsigned(filePaths.size())), m_gifArry(filePaths), m_needStop(needStop)
{
    start(filePaths.value(0), playRate);
}

GifPlayManagerView::~GifPlayManagerView()
{
    stopTimer();
}

void GifPlayManagerView::openGif(const QString& path)
{
    // Every frame is read once up front: the digit animations are small.
    m_frames.clear();
    QImageReader reader(path, "gif");
    while (reader.canRead()) {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        m_frames.append(m_blackIsClear ? withBlackClear(frame) : frame);
    }
    if (m_frames.isEmpty())
        Log::warn("GifPlayManagerView: no frames in \"%s\"", path.toUtf8().constData());
}

void GifPlayManagerView::start(const QString& firstPath, double playRate)
{
    openGif(firstPath);
    if (m_frames.isEmpty())
        return;  // nothing to show: no timer, no division by a zero frame count
    const auto interval = std::chrono::milliseconds(std::max<long long>(1, std::llround(playRate * 1000)));
    m_timer = Timer::scheduledTimer(interval, true, this, [this](Timer*) { play(); });
    m_timer->fire();
}

void GifPlayManagerView::setBlackIsClear()
{
    if (m_blackIsClear)
        return;
    m_blackIsClear = true;
    for (QImage& frame : m_frames)
        frame = withBlackClear(frame);
    if (!m_current.isNull())
        m_current = withBlackClear(m_current);
    update();
}

QImage GifPlayManagerView::withBlackClear(const QImage& frame)
{
    QImage clear = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < clear.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(clear.scanLine(y));
        for (int x = 0; x < clear.width(); ++x) {
            const QRgb pixel = line[x];
            const int light = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
            if (light == 0) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            line[x] = qRgba(qRed(pixel) * 255 / light, qGreen(pixel) * 255 / light, qBlue(pixel) * 255 / light,
                            qAlpha(pixel) * light / 255);
        }
    }
    return clear;
}

bool GifPlayManagerView::isTicking() const
{
    return m_timer && m_timer->isValid();
}

void GifPlayManagerView::stopTimer()
{
    if (m_timer && m_timer->isValid())
        m_timer->invalidate();
    m_timer = nullptr;
}

void GifPlayManagerView::play()
{
    if (m_frames.isEmpty())
        return;
    m_index = (m_index + 1) % count();
    m_current = m_frames[int(m_index)];
    update();
    if (m_needStop) {
        if (m_index == count() - 1)
            stopTimer();
    } else if (m_cycleGifCount > 1 && m_index == count() - 1) {
        openGif(m_gifArry.value(1));
        m_index = 0;
        if (m_frames.isEmpty())
            stopTimer();
    }
}

void GifPlayManagerView::removeFromSuperview()
{
    stopTimer();
    View::removeFromSuperview();
}

void GifPlayManagerView::drawRect(QPainter& painter, const QRectF& rect)
{
    if (!m_current.isNull())
        painter.drawImage(rect, m_current);
}
