/*
 * Looks up fields and headers in a recorded request by scanning from the front, so the first match
 * wins. Field names must match exactly, while header names ignore case.
 */
#include "RecordedRequest.h"

#include <algorithm>
#include <cctype>

namespace cloudstandin {

namespace {
// The size test comes first because std::equal gets no end for b. The lambda takes unsigned char
// because tolower is undefined for negative values.
bool sameLetters(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}
}  // namespace

std::string RecordedRequest::field(const std::string& name) const
{
    for (const auto& entry : fields)
        if (entry.name == name)
            return entry.text;
    return {};
}

bool RecordedRequest::hasField(const std::string& name) const
{
    return std::any_of(fields.begin(), fields.end(), [&](const StandinField& f) { return f.name == name; });
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const
{
    // Starting at the first line break skips the request line. In "GET / HTTP/1.1\r\nHost:
    // a\r\n\r\n" the break is at 14, "Host: a" spans 16 to 22, and the empty line at 25 ends the
    // scan.
    std::size_t pos = rawHeader.find("\r\n");
    while (pos != std::string::npos && pos + 2 < rawHeader.size()) {
        const std::size_t start = pos + 2;
        const std::size_t end = rawHeader.find("\r\n", start);
        if (end == std::string::npos || end == start)
            break;
        const std::string line = rawHeader.substr(start, end - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos && sameLetters(line.substr(0, colon), name)) {
            std::string value = line.substr(colon + 1);
            // Strips leading spaces only; a value of nothing but spaces becomes empty, which still
            // differs from a missing header.
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
        pos = end;
    }
    return std::nullopt;
}

}  // namespace cloudstandin
