/*
 * Looks up texts by key and picks the page height: 370 points, or 458 on a tall screen.
 */
#include "ControlUi.h"

#include "kit/Screen.h"
#include "util/LocalizedStrings.h"

QString ControlUi::text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

QString ControlUi::text(const std::string& key)
{
    return text(key.c_str());
}

double ControlUi::pageHeight()
{
    return Screen::isTall() ? kPageHeight + kTallExtra : kPageHeight;
}
