/*
 * Prepares an announcement's title and text for display: empty input gives an empty string,
 * anything else is limited to its byte bound and isolated before it is returned.
 */
#include "AnnouncementText.h"

#include "OutsideText.h"

#include "util/LocalizedStrings.h"

namespace {

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

QString AnnouncementText::shown(const std::string& text, std::size_t bound, bool& cut)
{
    cut = text.size() > bound;
    if (!cut)
        return OutsideText::isolated(QString::fromStdString(text));
    // Back to the start of the character the bound falls in: only whole characters show.
    std::size_t end = bound;
    // text[end] exists because the text is longer than the bound. With a three-byte character at
    // 1022 to 1024 and a bound of 1024, end steps back to 1022 and the whole character is left
    // out.
    while (end > 0 && isContinuationByte(text[end]))
        --end;
    return OutsideText::isolated(QString::fromUtf8(text.data(), static_cast<qsizetype>(end)) + QChar(kCutMark));
}

QString AnnouncementText::title(const std::string& title)
{
    if (title.empty())
        return {};
    bool cut = false;
    return shown(title, kMaxTitleBytes, cut);
}

QString AnnouncementText::text(const std::string& text)
{
    if (text.empty())
        return {};
    bool cut = false;
    QString result = shown(text, kMaxTextBytes, cut);
    if (cut)
        result += QChar(u'\n') + QString::fromStdString(LocalizedStrings::text(kShortenedKey));
    return result;
}
