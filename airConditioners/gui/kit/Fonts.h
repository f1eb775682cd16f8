#pragma once

#include <thread>

class QFont;

// The app's fonts: one sans family with the packaged CJK family behind it, so Chinese
// texts show as glyphs on any machine that has the project's fonts installed.
class Fonts {
public:
    // The least size a text is drawn at, in the window's points: smaller reads badly on the
    // phone-sized window.
    static constexpr double kLeastReadableSize = 9;

    static QFont systemFont(double pointSize);
    static QFont boldSystemFont(double pointSize);
    // Sets the application-wide default font; call once after the QApplication exists.
    static void install();
    // Loads the system's font configuration on a thread of its own, started before the window
    // is built, so that the first text drawn finds it loaded instead of reading and parsing the
    // configuration files and font caches in the middle of the first frame. The caller keeps
    // the thread until the end (it is done long before).
    static std::jthread loadConfigurationInBackground();
};
