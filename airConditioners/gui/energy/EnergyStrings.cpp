#include "EnergyStrings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

double leadingNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod also reads "nan", "inf" and hexadecimal forms; only plain finite numbers count.
    if (end == begin || !std::isfinite(value))
        return 0;
    for (const char* p = begin; p < end; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p)) && *p != 'e' && *p != 'E')
            return 0;
    return value;
}

double leadingNumber(const QString& text)
{
    return leadingNumber(text.toStdString());
}

long long leadingInteger(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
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
