#pragma once

#include <QString>

#include <string>

// What the control screens share: texts by key and the page sizes of the screen's two heights.
class ControlUi {
public:
    ControlUi() = delete;

    static constexpr double kPageWidth = 320;
    // A page's height on the short screen; the tall screen adds kTallExtra.
    static constexpr double kPageHeight = 370;
    static constexpr double kTallExtra = 88;

    static QString text(const char* key);
    static QString text(const std::string& key);
    static double pageHeight();
};
