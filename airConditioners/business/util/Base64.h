#pragma once

#include <string>
#include <string_view>
#include <vector>

// Base64 with the standard alphabet and "=" padding, no line breaks. Decoding is lenient:
// characters outside the alphabet are skipped and the first "=" ends the data.
class Base64 {
public:
    static std::string base64Encode(const std::vector<unsigned char>& data);
    static std::string base64Encode(std::string_view bytes);
    static std::vector<unsigned char> base64Decode(std::string_view text);
};
