#pragma once

#include <QString>

#include <cstddef>
#include <string>

// The title and the text of a pushed announcement as its alert shows them. Both come from the
// service as they are: they are isolated (OutsideText), so a direction control in them turns
// neither their own letters' order against the reading nor the words around them, and cut to
// a length whose layout never holds the main thread; a cut text says so under it.
class AnnouncementText {
public:
    // The most bytes (UTF-8) of a title and of a text that are shown.
    static constexpr std::size_t kMaxTitleBytes = 1024;
    static constexpr std::size_t kMaxTextBytes = 16 * 1024;
    // The line under a text that was cut.
    static constexpr const char* kShortenedKey = "announcementShortened";
    // What a cut title or text ends in.
    static constexpr char16_t kCutMark = u'\u2026';

    AnnouncementText() = delete;

    static QString title(const std::string& title);
    static QString text(const std::string& text);

private:
    // The text cut at the bound (at a whole character), and whether anything was cut.
    static QString shown(const std::string& text, std::size_t bound, bool& cut);
};
