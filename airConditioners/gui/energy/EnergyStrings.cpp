/*
 * Reads numbers from the start of service texts and joins lists for requests.
 */
#include "EnergyStrings.h"

#include "util/NumberText.h"

#include <cstdlib>

double leadingNumber(const std::string& text)
{
    return NumberText::leading(text);
}

double leadingNumber(const QString& text)
{
    return leadingNumber(text.toStdString());
}

long long leadingInteger(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll leaves end at begin when it finds no digits; a number too large yields the nearest
    // long long limit.
    const long long value = std::strtoll(begin, &end, 10);
    return end == begin ? 0 : value;
}

std::string joinedTexts(const std::vector<std::string>& texts)
{
    std::string out;
    for (const auto& text : texts) {
        if (!out.empty())
            out += ',';
        out += text;
    }
    return out;
}
