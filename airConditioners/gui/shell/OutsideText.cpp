/*
 * Copies the text without its direction controls and puts one isolate pair around it; empty text
 * yields just the pair.
 */
#include "OutsideText.h"

#include "util/StringAdditions.h"

QString OutsideText::isolated(const QString& text)
{
    QString result;
    result.reserve(text.size() + 2);
    result.append(QChar(kFirstStrongIsolate));
    for (const QChar character : text)
        if (!StringAdditions::isDirectionControl(character.unicode()))
            result.append(character);
    result.append(QChar(kPopDirectionalIsolate));
    return result;
}
