#include "OutsideText.h"

bool OutsideText::isDirectionControl(QChar character)
{
    const char16_t code = character.unicode();
    // LRE, RLE, PDF, LRO, RLO, and LRI, RLI, FSI, PDI. The marks (LRM, RLM, ALM) reach no
    // further than the isolation and stay.
    return (code >= u'\u202A' && code <= u'\u202E') || (code >= u'\u2066' && code <= u'\u2069');
}

QString OutsideText::isolated(const QString& text)
{
    QString result;
    result.reserve(text.size() + 2);
    result.append(QChar(kFirstStrongIsolate));
    for (const QChar character : text)
        if (!isDirectionControl(character))
            result.append(character);
    result.append(QChar(kPopDirectionalIsolate));
    return result;
}
