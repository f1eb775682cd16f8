#pragma once

#include <QColor>

// How far apart two colours read, as the web's accessibility guidelines measure it: the ratio of
// their relative luminances (each plus 0.05), from 1 (the same lightness) to 21 (black on
// white). Body text wants at least 4.5, large text 3.
class ColourContrast {
public:
    ColourContrast() = delete;

    static double ratio(const QColor& a, const QColor& b);
};
