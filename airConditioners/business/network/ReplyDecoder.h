#pragma once

#include <optional>
#include <string>

// Turns reply bytes into UTF-8 text once, before the XML reader sees them: by the charset
// the reply's Content-Type names, else as UTF-8.
class ReplyDecoder {
public:
    ReplyDecoder() = delete;

    // The charset parameter of a Content-Type value, without quotes; empty when none.
    static std::string charsetOf(const std::string& contentType);
    // The bytes as UTF-8 text; nothing when they are not valid in their charset. An unknown
    // charset is read as UTF-8.
    static std::optional<std::string> decode(const std::string& bytes, const std::string& contentType);
};
