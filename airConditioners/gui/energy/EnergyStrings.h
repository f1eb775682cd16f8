#pragma once

#include "util/LocalizedStrings.h"

#include <QString>

#include <string>
#include <vector>

// Texts of the energy and air-report string tables in the interface language.
inline QString energyText(const std::string& key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

// A number at the start of a text, as the service's value texts are read: leading blanks are
// skipped, what follows the number is ignored, and a text without a finite number reads 0.
double leadingNumber(const QString& text);
double leadingNumber(const std::string& text);
// The integer at the start of a text (its sign and digits); 0 when there is none.
long long leadingInteger(const std::string& text);
// The texts joined by "," with no comma at either end (the service's form of a MAC list).
std::string joinedTexts(const std::vector<std::string>& texts);
