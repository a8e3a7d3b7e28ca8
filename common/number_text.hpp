// The written form of a number, one grammar for the answers and for the
// files read back: a whole number is an optional sign and digits; a real is
// an optional sign, digits with an optional decimal point (at least one
// digit), and an optional exponent: the letter E or D (either case), an
// optional sign and digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace horn {

struct RealText {
    bool negative = false;
    std::uint64_t mantissa = 0;                       // the digits as one whole number
    int scale = 0;                                    // the power of ten that scales it
    bool exact = true;                                // mantissa and scale hold the number exactly
    std::size_t exponentAt = std::string_view::npos;  // where its exponent letter is
};

// The parts of a real, or none when `s` is not one.
std::optional<RealText> scanReal(std::string_view s);

// The real `s` (as scanned into `r`) as the C library reads it: the same
// text with its exponent letter an e.
std::string cText(std::string_view s, const RealText& r);

// The value of the real `s` (as scanned into `r`), as the C library's
// strtod reads it: the nearest double.  A mantissa below 2^53 with a power
// of ten of at most 22 either way is one correctly rounded product or
// quotient of two exact doubles (every six-digit field the tools write);
// any other text is read by strtod.
double realValue(std::string_view s, const RealText& r);

// Is `c` a decimal digit?  (The digits of the C locale, the only one the
// tools run in.)
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Is `s` digits alone (at least one)?
bool isDigits(std::string_view s);

// Is `s` a whole number (optional sign and digits)?
bool isWholeText(std::string_view s);

}  // namespace horn
