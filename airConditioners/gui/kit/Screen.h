#pragma once

// The phone screen the layouts are written for, in points (one point is one pixel here).
class Screen {
public:
    static constexpr double kWidth = 320;
    static constexpr double kTallHeight = 568;
    static constexpr double kShortHeight = 480;
    static constexpr double kStatusBarHeight = 20;

    // 568 unless a test asks for the short screen.
    static double height();
    static double width() { return kWidth; }
    static bool isTall() { return height() == kTallHeight; }
    static void setHeight(double height);  // kTallHeight or kShortHeight

    // This platform draws the flat look of the newer phone systems.
    static bool isIos7OrLater() { return true; }
    // The phone idiom; the pad variants are never chosen here.
    static bool isPad() { return false; }
    static double scale() { return 1.0; }
};
