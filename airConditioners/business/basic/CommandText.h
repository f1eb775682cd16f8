#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Editing of command texts: entries "code:value," closed by "END".
namespace commandtext {

inline constexpr const char* kEnd = "END";
inline constexpr size_t kMaxTextLength = 511;

// Position of the entry whose code is `code` (at the text's start or right after a comma,
// followed by ':' or ','), or npos.
size_t findEntry(const std::string& text, const std::string& code);
// Replaces the value of the entry at `at` up to its comma (or to the text's end).
void replaceValue(std::string& text, size_t at, const std::string& code, const std::string& value);
// Sets code to value: replaces the entry's value when there is one, else appends "code:value,".
void setEntry(std::string& text, const std::string& code, const std::string& value);
// The value of an entry, or nothing.
std::optional<std::string> valueOf(const std::string& text, const std::string& code);
bool equalsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace commandtext
