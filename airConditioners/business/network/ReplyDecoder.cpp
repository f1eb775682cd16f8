/*
 * Finds the charset named in the Content-Type and runs the bytes through iconv into UTF-8. UTF-8
 * input takes the same route, which makes the conversion double as a validity check. An empty
 * optional means that the bytes could not be converted.
 */
#include "ReplyDecoder.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

constexpr const char* kUtf8 = "UTF-8";

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<std::string> convert(iconv_t converter, const std::string& bytes)
{
    std::string out;
    // A first guess that is doubled on demand: 10 input bytes start with 36 bytes of room, then
    // 72.
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t written = 0;
    while (true) {
        // Worked out anew on each pass, because a resize may have moved the buffer.
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = ::iconv(converter, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        written = static_cast<std::size_t>(outPtr - out.data());
        if (result != static_cast<std::size_t>(-1)) {
            if (inLeft == 0)
                break;
            continue;
        }
        // iconv has already advanced the input pointer and the remaining count, so the next pass
        // continues where this one stopped.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        return std::nullopt;  // EILSEQ or a truncated sequence at the end
    }
    out.resize(written);
    return out;
}

}  // namespace

std::string ReplyDecoder::charsetOf(const std::string& contentType)
{
    const std::string lower = lowered(contentType);
    std::size_t pos = lower.find("charset=");
    if (pos == std::string::npos)
        return {};
    pos += 8;
    // Lowering keeps the length, so the position also fits the original, whose letter case is
    // kept.
    std::string value = contentType.substr(pos);
    const auto end = value.find_first_of(";, \t");
    value = value.substr(0, end);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

std::optional<std::string> ReplyDecoder::decode(const std::string& bytes, const std::string& contentType)
{
    // An empty reply is valid empty text, not a decoding failure.
    if (bytes.empty())
        return std::string();
    std::string charset = charsetOf(contentType);
    iconv_t converter = charset.empty() ? reinterpret_cast<iconv_t>(-1) : ::iconv_open(kUtf8, charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        converter = ::iconv_open(kUtf8, kUtf8);  // no or unknown charset: UTF-8, which iconv validates
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    auto text = convert(converter, bytes);
    ::iconv_close(converter);
    return text;
}
