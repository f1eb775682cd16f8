#include "Base64.h"

#include <glib.h>

namespace {

constexpr int kNotInAlphabet = -1;
constexpr char kPad = '=';

int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return kNotInAlphabet;
}

}  // namespace

std::string Base64::base64Encode(const std::vector<unsigned char>& data)
{
    return base64Encode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string Base64::base64Encode(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // GLib's encoder is plain RFC 4648 without line breaks; its decoder is not used because
    // it neither ends at the first "=" nor yields the byte of a one-character group.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string text(encoded);
    g_free(encoded);
    return text;
}

std::vector<unsigned char> Base64::base64Decode(std::string_view text)
{
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    int group[4] = {};
    int collected = 0;
    for (const char c : text) {
        if (c == kPad) {
            // A short group still yields what its characters began.
            if (collected == 1 || collected == 2)
                out.push_back(static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)));
            else if (collected == 3) {
                out.push_back(static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)));
                out.push_back(static_cast<unsigned char>(((group[1] & 0x0f) << 4) | (group[2] >> 2)));
            }
            return out;
        }
        const int value = valueOf(c);
        if (value == kNotInAlphabet)
            continue;
        group[collected++] = value;
        if (collected == 4) {
            out.push_back(static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)));
            out.push_back(static_cast<unsigned char>(((group[1] & 0x0f) << 4) | (group[2] >> 2)));
            out.push_back(static_cast<unsigned char>(((group[2] & 0x03) << 6) | group[3]));
            collected = 0;
            group[0] = group[1] = group[2] = group[3] = 0;
        }
    }
    // Without "=", an incomplete last group is dropped.
    return out;
}
