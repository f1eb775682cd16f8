#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers in texts that come from outside the app (service replies, unit reports, settings,
// files) and numbers written for the service: "." is always the decimal point, whatever locale
// the user runs the app under. The C library's strtod, atof, sscanf and printf follow the
// process locale, which the GUI sets from the user's, and would read "0.35" as 0 under a
// locale that writes a decimal comma.
class NumberText {
public:
    // The whole text as a plain decimal number (a sign, digits with an optional fraction and
    // exponent), blanks around it allowed; none for anything else, including "nan", "inf",
    // hexadecimal forms and numbers too large for a double.
    static std::optional<double> parse(std::string_view text);
    // The number at the start of a text as the "C" locale reads one: leading blanks skipped,
    // what follows the number ignored; 0 when the text starts with no finite plain number.
    static double leading(std::string_view text);
    // The value with the given count of digits after a ".", rounded to the nearest.
    static std::string fixed(double value, int decimals);

    // The plain number the text starts with (no blanks before it): how many characters it takes
    // and its value, read in full (its fraction and exponent) and saturated: +-infinity where it
    // is too large for a double, 0 where too small. None when the text starts with no number.
    struct Prefix {
        std::size_t length = 0;
        double value = 0;
    };
    static std::optional<Prefix> prefix(std::string_view text);

private:
    struct Span {
        std::size_t begin = 0;  // at the sign or first digit
        std::size_t end = 0;    // past the last character of the number
    };
    // Where a plain number starts at `from` (after blanks); none when it does not.
    static std::optional<Span> numberAt(std::string_view text, std::size_t from);
    static std::optional<double> valueOf(std::string_view text, const Span& span);
};
