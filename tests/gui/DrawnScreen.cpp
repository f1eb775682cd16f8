/*
 * Reads facts about the drawn main window from its pixels: ink, lines of text, colours and
 * contrast. Each function grabs a new picture and clips the asked area to it, so with no window or
 * an area outside it the result is neutral, such as 0, an empty rectangle or an invalid colour.
 * The most common colour of an area counts as its ground, so the area should hold more ground than
 * ink.
 */
#include "DrawnScreen.h"

#include "kit/ColourContrast.h"
#include "kit/Window.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace DrawnScreen {

QImage windowPicture()
{
    QWidget* window = Window::mainWindow();
    return window ? window->grab().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

namespace {

// How many pixels of the area show each colour.
QHash<QRgb, int> colourCounts(const QImage& picture, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    return counts;
}

QRgb mostCommon(const QHash<QRgb, int>& counts)
{
    QRgb common = 0;
    // Starts below any count, so the first entry is taken. On a tie the entry met first in the
    // hash's order stays, and an empty table gives 0.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    return common;
}

// Calls `ink` for each pixel of the area that stands out from the area's most common colour.
template <typename Ink>
void forEachInkPixel(const QRectF& windowArea, int threshold, Ink ink)
{
    const QImage picture = windowPicture();
    const QRect area = windowArea.toAlignedRect().intersected(picture.rect());
    if (area.isEmpty())
        return;
    const QHash<QRgb, int> counts = colourCounts(picture, area);
    const QRgb common = mostCommon(counts);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // The largest difference in one channel, with alpha left out: (250, 250, 250) on (255,
            // 255, 240) gives 10, which is ink at threshold 9 but not at 10.
            const int difference = std::max({std::abs(qRed(p) - qRed(common)), std::abs(qGreen(p) - qGreen(common)),
                                             std::abs(qBlue(p) - qBlue(common))});
            if (difference > threshold)
                ink(QPoint(x, y));
        }
}

}  // namespace

int inkPixels(const QRectF& windowArea, int threshold)
{
    int count = 0;
    forEachInkPixel(windowArea, threshold, [&](const QPoint&) { ++count; });
    return count;
}

QRect inkBounds(const QRectF& windowArea, int threshold)
{
    // Starts null, and uniting with a null rectangle gives the other one, so the first ink pixel
    // sets the bounds.
    QRect bounds;
    forEachInkPixel(windowArea, threshold, [&](const QPoint& p) { bounds |= QRect(p, QSize(1, 1)); });
    return bounds;
}

double inkContrast(const QRectF& windowArea)
{
    const QImage picture = windowPicture();
    const QRect area = windowArea.toAlignedRect().intersected(picture.rect());
    if (area.isEmpty())
        return 1;
    const QHash<QRgb, int> counts = colourCounts(picture, area);
    const QRgb ground = mostCommon(counts);
    // 1 is the ratio of equal colours. Taking the highest keeps the blended edge pixels of letters
    // from lowering the result, but a single stray pixel can raise it.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(ground)));
    }
    return best;
}

// Counts ink per row and takes each unbroken run of inked rows as a line. The baseline is the last
// row with at least half the ink of the busiest, which leaves out sparse descenders. Rows of 4,
// 10, 8 and 2 pixels put it at the 8, so the last value is 3.
std::vector<TextLine> textLines(const QRectF& windowArea, int threshold)
{
    // Clipped just as in forEachInkPixel, so that the row index below stays inside the vector.
    const QRect area = windowArea.toAlignedRect().intersected(windowPicture().rect());
    std::vector<int> inkInRow(std::size_t(std::max(0, area.height())), 0);
    forEachInkPixel(windowArea, threshold, [&](const QPoint& p) { ++inkInRow[std::size_t(p.y() - area.top())]; });
    std::vector<TextLine> lines;
    for (int row = 0; row < int(inkInRow.size());) {
        if (inkInRow[std::size_t(row)] == 0) {
            ++row;
            continue;
        }
        const int top = row;
        int busiest = 0;
        while (row < int(inkInRow.size()) && inkInRow[std::size_t(row)] > 0)
            busiest = std::max(busiest, inkInRow[std::size_t(row++)]);
        int baseline = top;
        for (int r = top; r < row; ++r)
            if (2 * inkInRow[std::size_t(r)] >= busiest)
                baseline = r;
        lines.push_back({area.top() + top, area.top() + row - 1, baseline - top + 1});
    }
    return lines;
}

QColor colourAt(const QPointF& windowPoint)
{
    const QImage picture = windowPicture();
    const QPoint point = windowPoint.toPoint();
    return picture.rect().contains(point) ? picture.pixelColor(point) : QColor();
}

QColor backgroundColour(const QRectF& windowArea)
{
    const QImage picture = windowPicture();
    const QRect area = windowArea.toAlignedRect().intersected(picture.rect());
    return area.isEmpty() ? QColor() : QColor::fromRgba(mostCommon(colourCounts(picture, area)));
}

double contrastRatio(const QColor& a, const QColor& b)
{
    return ColourContrast::ratio(a, b);
}

}  // namespace DrawnScreen
