#include "GifPlayManagerView.h"

#include "kit/Timer.h"

#include "util/Log.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <vector>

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

namespace {
// Neighbouring dots of one grey differ by less than this in opacity; a letter's edge by more.
constexpr int kDitherRange = 128;
}  // namespace

QImage GifPlayManagerView::withBlackClear(const QImage& frame)
{
    // The pictures keep few colours: the greys of a fade are dithered into neighbouring dots of
    // other hues (a yellow beside a blue). A dot's mean of its channels is its share of white,
    // whatever its hue, so the dots of one grey come out nearly alike, and no hue is left to
    // speckle the letters.
    const QImage source = frame.convertToFormat(QImage::Format_ARGB32);
    const int width = source.width();
    const int height = source.height();
    std::vector<int> share(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            share[size_t(y) * size_t(width) + size_t(x)] =
                qAlpha(pixel) * (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / (3 * 255);
        }
    }
    // What is left of the dither is evened out where the dots around differ little; the
    // letters' edges, where they differ much, stay sharp.
    QImage clear(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(clear.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            int weights = 0;
            int least = 255;
            int most = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const int value = share[size_t(ny) * size_t(width) + size_t(nx)];
                    const int weight = (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
                    sum += value * weight;
                    weights += weight;
                    least = std::min(least, value);
                    most = std::max(most, value);
                }
            const int own = share[size_t(y) * size_t(width) + size_t(x)];
            line[x] = qRgba(255, 255, 255, most - least < kDitherRange ? sum / weights : own);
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
    if (m_current.isNull())
        return;
    // Drawn larger than made, as the still pictures are: smoothly, not dot by dot.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, m_current);
}
