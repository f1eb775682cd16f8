/*
 * Small text helpers for lists, MACs and case, working byte by byte without changing the caller's
 * strings.
 */
#include "StandinText.h"

#include <algorithm>
#include <cctype>

namespace cloudstandin {

std::vector<std::string> splitAtComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start < text.size()) {
        // A missing comma counts as the end of the text, so start then passes size() and the loop
        // stops; "a,,b," gives "a" and "b".
        const auto end = std::min(text.find(',', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool sameMac(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads b as far as a reaches.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string upperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

}  // namespace cloudstandin
