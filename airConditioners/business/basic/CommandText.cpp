/*
 * Finds, reads and rewrites entries directly inside a command text, without parsing it into a
 * list. findEntry locates an entry by its code, and the other entry operations work from that
 * position. An edit can shift later entries, so setEntry searches afresh each time.
 */
#include "CommandText.h"

#include <cctype>

namespace commandtext {

size_t findEntry(const std::string& text, const std::string& code)
{
    if (code.empty())
        return std::string::npos;
    // Hits inside a value or a longer code are passed over: in "20e001:30e002,", "30e002" follows
    // a colon and "20e00" is followed by '1'.
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == ',';
        const size_t after = at + code.size();
        const bool ends = after < text.size() && (text[after] == ':' || text[after] == ',');
        if (starts && ends)
            return at;
    }
    return std::string::npos;
}

void replaceValue(std::string& text, size_t at, const std::string& code, const std::string& value)
{
    // The comma itself stays, so the next entry still starts right after one.
    const size_t comma = text.find(',', at);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    text.replace(at, end - at, code + ":" + value);
}

void setEntry(std::string& text, const std::string& code, const std::string& value)
{
    const size_t at = findEntry(text, code);
    if (at == std::string::npos)
        text += code + ":" + value + ",";
    else
        replaceValue(text, at, code, value);
}

std::optional<std::string> valueOf(const std::string& text, const std::string& code)
{
    const size_t at = findEntry(text, code);
    if (at == std::string::npos)
        return std::nullopt;
    const size_t start = at + code.size();
    // A bare code yields an empty string, which callers can tell from a missing entry.
    if (start >= text.size() || text[start] != ':')
        return std::string();
    const size_t comma = text.find(',', start);
    return text.substr(start + 1, (comma == std::string::npos ? text.size() : comma) - start - 1);
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace commandtext
