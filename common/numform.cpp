#include "numform.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "run.hpp"

namespace horn {

namespace {

std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// A field of `width` characters holding `text` right-aligned, or asterisks
// when it does not fit.
std::string rightAlign(std::string_view text, int width) {
    if (static_cast<int>(text.size()) > width) return stars(width);
    std::string field(static_cast<std::size_t>(width), ' ');
    field.replace(field.size() - text.size(), text.size(), text);
    return field;
}

// The fixed text of a value rounded to d decimals, with the leading 0 that
// the F form writes only when there is room for it.  A value that rounds to
// zero is written without a minus sign.  std::to_chars rounds the exact
// binary value correctly (ties to even), as the C library does, at a
// fraction of its cost.
std::string fixedText(double value, int decimals, int width) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, res.ptr);
    if (decimals == 0) text += '.';  // the F form always writes its point
    bool allZero = text.find_first_of("123456789") == std::string::npos;
    if (allZero && text[0] == '-') text.erase(0, 1);
    if (static_cast<int>(text.size()) > width) {
        // Drop the optional 0 before the point.
        std::size_t zero = text[0] == '-' ? 1 : 0;
        if (text.size() > zero + 1 && text[zero] == '0' && text[zero + 1] == '.')
            text.erase(zero, 1);
    }
    return text;
}

// d + 1 significant digits, "E", the exponent's sign and at least two
// digits.
std::string exponentText(double value, int decimals) {
    if (value == 0.0) value = 0.0;  // no minus sign on a zero
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, decimals);
    std::string text(buf, res.ptr);
    std::size_t e = text.find('e');
    if (e != std::string::npos) text[e] = 'E';
    return text;
}

}  // namespace

std::string formI(int value, int width) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return rightAlign(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), width);
}

std::string formF(double value, int width, int decimals) {
    if (!std::isfinite(value)) return stars(width);
    return rightAlign(fixedText(value, decimals, width), width);
}

std::string formE(double value, int width, int decimals) {
    if (!std::isfinite(value)) return stars(width);
    return rightAlign(exponentText(value, decimals), width);
}

std::string formX(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string formA(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

std::string fileI(int value, int width, std::string_view what) {
    std::string s = formI(value, width);
    if (s[0] == '*')
        throw RunError(std::string(what) + " " + std::to_string(value) + " does not fit its " +
                       std::to_string(width) + "-character field in the output file");
    return s;
}

std::string fileF(double value, int width, int decimals, std::string_view what) {
    if (!std::isfinite(value)) throw RunError(std::string(what) + " is not a finite number");
    std::string s = formF(value, width, decimals);
    if (s[0] == '*')
        throw RunError(std::string(what) + " " + plainReal(value) + " does not fit its " +
                       std::to_string(width) + "-character field in the output file");
    return s;
}

std::string fileE(double value, int width, int decimals, std::string_view what) {
    if (!std::isfinite(value)) throw RunError(std::string(what) + " is not a finite number");
    std::string s = formE(value, width, decimals);
    if (s[0] == '*')
        throw RunError(std::string(what) + " " + plainReal(value) + " does not fit its " +
                       std::to_string(width) + "-character field in the output file");
    return s;
}

std::string echoInt(int value) { return formI(value, 12); }

std::string echoReal(double value) {
    if (!std::isfinite(value)) return stars(16);
    // Six significant digits; the rounded value decides between the layouts.
    std::string e = exponentText(value, 5);
    int exponent = std::atoi(e.c_str() + e.find('E') + 1);
    if (value != 0.0 && exponent >= -1 && exponent < 6)
        return rightAlign(fixedText(value, 5 - exponent, 64), 16);
    return rightAlign(e, 16);
}

std::string plainReal(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

}  // namespace horn
