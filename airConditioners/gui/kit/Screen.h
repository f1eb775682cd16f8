#pragma once

// The screen the layouts are written for, in points (one point is one pixel).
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

    // The screens always take their newer, flat look.
    static bool isIos7OrLater() { return true; }
    // The small-screen layouts; the large-screen variants are never chosen.
    static bool isPad() { return false; }
    static double scale() { return 1.0; }
};
