#pragma once

// What the window shows, read from its picture: for tests of how a screen looks rather than
// what its widgets hold.
#include <QColor>
#include <QImage>
#include <QRectF>

#include <vector>

namespace DrawnScreen {

// The main window as drawn now.
QImage windowPicture();
// How many pixels of the area (window coordinates) stand out from the area's most common
// colour by more than `threshold` in some channel: the ink of a text or a picture drawn there.
// None for a text drawn in its background's colour.
int inkPixels(const QRectF& windowArea, int threshold = 60);
// The smallest rectangle (window coordinates) holding those ink pixels; empty when none.
QRect inkBounds(const QRectF& windowArea, int threshold = 60);
// How well the area's ink reads on its ground: the contrast ratio (1 to 21, as in the web's
// accessibility guidelines) between the area's most common colour and the colour that differs
// most in lightness from it. 1 when nothing is drawn there.
double inkContrast(const QRectF& windowArea);
// A line of text drawn in an area: the rows its ink takes (window coordinates) and how high its
// letters stand, from the top of its ink down to its baseline (the lowest row at least half as
// busy as the line's busiest; descenders reach lower).
struct TextLine {
    int top = 0;
    int bottom = 0;
    int letterHeight = 0;
};
// The lines of text drawn in the area, from the top: runs of rows that hold ink (pixels standing
// out from the area's most common colour by more than `threshold`).
std::vector<TextLine> textLines(const QRectF& windowArea, int threshold = 60);
// The colour the window shows at the point (window coordinates).
QColor colourAt(const QPointF& windowPoint);
// The area's most common colour: what a text or a picture drawn there stands on.
QColor backgroundColour(const QRectF& windowArea);
// How far apart two colours read, as accessibility guidelines measure it: from 1 (the same
// lightness) to 21 (black on white); body text wants at least 4.5.
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace DrawnScreen
