#pragma once

class QFont;

// The app's fonts: one sans family with the packaged CJK family behind it, so Chinese
// texts show as glyphs on any machine that has the project's fonts installed.
class Fonts {
public:
    static QFont systemFont(double pointSize);
    static QFont boldSystemFont(double pointSize);
    // Sets the application-wide default font; call once after the QApplication exists.
    static void install();
};
