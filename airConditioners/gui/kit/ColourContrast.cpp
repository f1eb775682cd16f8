/*
 * Computes the contrast of two colours: each channel is freed of its sRGB curve, weighed into a
 * luminance, and the two luminances are divided. Alpha plays no part.
 */
#include "ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace {

// The colour's relative luminance: 0 for black, 1 for white.
double luminanceOf(const QColor& colour)
{
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

}  // namespace

double ColourContrast::ratio(const QColor& a, const QColor& b)
{
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    // The lighter colour goes on top whatever the argument order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
