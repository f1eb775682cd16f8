/*
 * Reads decimal numbers out of text and prints doubles with a fixed number of decimals,
 * independent of the locale. numberAt() finds where a number starts and ends by its form alone,
 * and valueOf() converts that span. The three readers combine the two with different strictness:
 * parse() wants nothing but the number, leading() ignores what follows it, and prefix() wants it
 * at the very first character and reports its length.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

bool isBlank(char c)
{
    // The range from tab to carriage return also takes in newline, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t digitsFrom(std::string_view text, std::size_t i)
{
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

// Enough for any double in fixed form with the digits asked for.
constexpr int kMaxDecimals = 17;
// The largest double has 309 whole digits; with a sign, the point and 17 decimals that makes 328
// characters.
constexpr std::size_t kFixedBufferSize = 400;

}  // namespace

std::optional<NumberText::Span> NumberText::numberAt(std::string_view text, std::size_t from)
{
    std::size_t i = from;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    Span span;
    // The span leaves out leading blanks but includes the sign: "  -1.5e3x" gives 2 to 8.
    span.begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t wholeStart = i;
    i = digitsFrom(text, i);
    std::size_t mantissaDigits = i - wholeStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = i + 1;
        const std::size_t fractionEnd = digitsFrom(text, fractionStart);
        mantissaDigits += fractionEnd - fractionStart;
        i = fractionEnd;
    }
    // Digits on either side of the point are enough, so "5." and ".5" are numbers, while "-" and
    // "." are not.
    if (mantissaDigits == 0)
        return std::nullopt;
    // An exponent counts only with at least one digit ("2e" reads as 2, as strtod has it).
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t exponentEnd = digitsFrom(text, e);
        if (exponentEnd > e)
            i = exponentEnd;
    }
    span.end = i;
    return span;
}

// Expects a span from numberAt() on the same text, which is never empty, so reading its first
// character is in bounds. A number outside a double's range, such as "1e999", gives nullopt.
std::optional<double> NumberText::valueOf(std::string_view text, const Span& span)
{
    std::size_t begin = span.begin;
    // from_chars takes a minus but no plus.
    if (text[begin] == '+')
        ++begin;
    double value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + span.end;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> NumberText::parse(std::string_view text)
{
    const auto span = numberAt(text, 0);
    if (!span)
        return std::nullopt;
    // Only blanks may follow: " 12 " gives 12, "12px" gives nullopt.
    for (std::size_t i = span->end; i < text.size(); ++i)
        if (!isBlank(text[i]))
            return std::nullopt;
    return valueOf(text, *span);
}

double NumberText::leading(std::string_view text)
{
    const auto span = numberAt(text, 0);
    if (!span)
        return 0;
    // "12px" gives 12; a number out of range gives 0, just like text without one.
    return valueOf(text, *span).value_or(0);
}

std::optional<NumberText::Prefix> NumberText::prefix(std::string_view text)
{
    const auto span = numberAt(text, 0);
    if (!span || span->begin != 0)
        return std::nullopt;
    Prefix prefix;
    prefix.length = span->end;
    if (const auto value = valueOf(text, *span)) {
        prefix.value = *value;
        return prefix;
    }
    // Out of a double's range: too large or too small by the number's order of magnitude.
    const std::string_view number = text.substr(0, span->end);
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    long long order = 0;  // the power of ten of the first digit that is not 0, plus one
    // Without a point, find() gives npos and the whole part ends with the mantissa.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstDigit = mantissa.find_first_of("123456789");
    // "123.4" has its point at 3 and first digit at 0, so order 3; "0.004" has them at 1 and 4, so
    // order -2. A sign shifts both positions alike.
    if (firstDigit != std::string_view::npos)
        order = firstDigit < point ? static_cast<long long>(point - firstDigit) : -static_cast<long long>(firstDigit - point - 1);
    if (exponentAt != std::string_view::npos) {
        std::size_t i = exponentAt + 1;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
            ++i;
        long long exponent = 0;
        // The cap keeps an exponent with very many digits from overflowing.
        for (; i < number.size(); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1000000000LL);
        order += negative ? -exponent : exponent;
    }
    // Conversion has already failed, so the sign of the order decides: "1e400" has order 401 and
    // becomes infinity, "1e-400" has -399 and becomes 0. A mantissa of zeros stays 0 whatever its
    // exponent.
    const double magnitude = firstDigit != std::string_view::npos && order > 0 ? HUGE_VAL : 0.0;
    prefix.value = number.front() == '-' ? -magnitude : magnitude;
    return prefix;
}

std::string NumberText::fixed(double value, int decimals)
{
    char buffer[kFixedBufferSize];
    // Decimals outside 0 to 17 are clamped, so -1 prints none and 20 prints 17.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                      std::clamp(decimals, 0, kMaxDecimals));
    if (result.ec != std::errc())
        return "0";
    // to_chars writes no terminating null; result.ptr marks the end.
    return std::string(buffer, result.ptr);
}
