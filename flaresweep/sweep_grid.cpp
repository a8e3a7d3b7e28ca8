/*
 * Turns the text of `--set` arguments into lists of answer texts and numbers their combinations as
 * runs. parseSet splits off the key and hands the rest to parseValues, which cuts a list at its
 * commas or passes a range on to be counted in scaled integers. The resulting sets go to Grid,
 * whose constructor checks them and fixes the run count. After that a run is just an index:
 * indices decodes it, values looks up the texts, and folderName builds on both. Malformed input
 * leaves as a RunError.
 */
#include "sweep_grid.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

#include "run.hpp"

namespace horn::sweep {

namespace {

// Trims blanks and tabs at the ends only, so an inner blank as in "20 30" survives. Text of
// nothing but blanks comes back empty, which the callers treat as an error.
std::string strip(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// A decimal number as mantissa * 10^exponent, read exactly.
struct Decimal {
    std::int64_t mantissa = 0;
    int exponent = 0;
};

// Digits go into the mantissa with the point ignored, and each digit after the point lowers the
// exponent by one. "-1.5e3" gives mantissa -15 and exponent -1 + 3 = 2. At least one digit is
// required, so "." and "" yield nullopt.
std::optional<Decimal> readDecimal(const std::string& s) {
    std::size_t p = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    Decimal d;
    int digits = 0, significant = 0;
    bool point = false;
    for (; p < s.size(); ++p) {
        const char c = s[p];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (significant > 0 || c != '0') ++significant;
            // Seventeen digits stay below 10^17, so the mantissa cannot overflow 64 bits. Leading
            // zeros are not counted, but trailing ones are.
            if (significant > 17) return std::nullopt;
            d.mantissa = d.mantissa * 10 + (c - '0');
            if (point) --d.exponent;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        bool negExp = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) negExp = s[p++] == '-';
        int e = 0, expDigits = 0;
        for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p, ++expDigits) {
            e = e * 10 + (s[p] - '0');
            // Checked after every digit, so a long run of exponent digits is refused before `e`
            // can overflow.
            if (e > 100) return std::nullopt;
        }
        if (expDigits == 0) return std::nullopt;
        d.exponent += negExp ? -e : e;
    }
    // Anything left over, such as a unit or an inner blank, makes the whole text invalid rather
    // than being ignored.
    if (p != s.size()) return std::nullopt;
    if (negative) d.mantissa = -d.mantissa;
    return d;
}

// `d` as a mantissa of 10^exponent (exponent <= d.exponent); nullopt when
// it does not fit.
std::optional<std::int64_t> scaled(const Decimal& d, int exponent) {
    std::int64_t m = d.mantissa;
    for (int k = exponent; k < d.exponent; ++k)
        if (__builtin_mul_overflow(m, std::int64_t{10}, &m)) return std::nullopt;
    return m;
}

// mantissa * 10^exponent as the shortest plain decimal text.
std::string decimalText(std::int64_t mantissa, int exponent) {
    const bool negative = mantissa < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
    // counterpart does not fit the signed type.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(mantissa) : static_cast<std::uint64_t>(mantissa);
    std::string digits = std::to_string(magnitude);
    if (exponent >= 0) {
        if (mantissa != 0) digits.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const std::size_t places = static_cast<std::size_t>(-exponent);
        // Pads with zeros so that one digit remains before the point: 5 with exponent -2 becomes
        // "005", then "0" and "05", giving "0.05".
        if (digits.size() <= places) digits = std::string(places + 1 - digits.size(), '0') + digits;
        std::string fraction = digits.substr(digits.size() - places);
        digits.resize(digits.size() - places);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) digits += '.' + fraction;
    }
    if (negative && digits != "0") digits.insert(digits.begin(), '-');
    return digits;
}

// Never returns, and the callers rely on that: they dereference their optionals right after a
// failed check would have come here.
[[noreturn]] void valuesError(const std::string& key, const std::string& text, const std::string& why) {
    throw RunError("--set " + key + "=" + text + ": " + why);
}

// All three numbers are brought to the smallest of their exponents, so the counting is done on
// integers. For 8:12:0.1 that exponent is -1, the numbers become 80, 120 and 1, and the 40 steps
// give 41 values.
std::vector<std::string> rangeValues(const std::string& key, const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // For the last part `colon` is npos, and substr cuts the oversized count at the end of the
        // text.
        parts.push_back(strip(text.substr(start, colon - start)));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3) valuesError(key, text, "a range is START:END:STEP");
    Decimal d[3];
    const char* names[3] = {"start", "end", "step"};
    for (int k = 0; k < 3; ++k) {
        const auto v = readDecimal(parts[k]);
        if (!v) valuesError(key, text, std::string("the range's ") + names[k] + " is not a decimal number");
        d[k] = *v;
    }
    const int exponent = std::min({d[0].exponent, d[1].exponent, d[2].exponent});
    const auto s = scaled(d[0], exponent), e = scaled(d[1], exponent), t = scaled(d[2], exponent);
    if (!s || !e || !t) valuesError(key, text, "the range has too many digits");
    if (*t == 0) valuesError(key, text, "the range's step is zero");
    // The span in 128 bits: the ends of a range may be as far apart as
    // two 64-bit mantissas can be.
    const __int128 span = static_cast<__int128>(*e) - *s;
    // A span of zero accepts a step of either sign and gives the single start value.
    if (span != 0 && (span > 0) != (*t > 0))
        valuesError(key, text, "the range's step goes away from its end");
    // The division drops the remainder, so an end the steps do not hit is left out: 0:10:4 gives 2
    // steps and the values 0, 4 and 8.
    const __int128 steps = span / *t;
    // There is one value more than there are steps, hence >= and not >. Testing before the loop
    // keeps a tiny step from filling memory.
    if (steps >= static_cast<__int128>(kMaxRuns))
        valuesError(key, text, "more than " + std::to_string(kMaxRuns) + " values");
    std::vector<std::string> values;
    // Each value lies between the ends, though i * step may not fit 64 bits.
    for (std::int64_t i = 0; i <= steps; ++i)
        values.push_back(
            decimalText(static_cast<std::int64_t>(*s + static_cast<__int128>(i) * *t), exponent));
    return values;
}

}  // namespace

// A colon anywhere selects the range form, so a list item cannot contain one. In a list, order and
// duplicates are kept, while an empty item, as after a trailing comma, is refused.
std::vector<std::string> parseValues(const std::string& key, const std::string& text) {
    if (text.find(':') != std::string::npos) return rangeValues(key, text);
    std::vector<std::string> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string v = strip(text.substr(start, comma - start));
        if (v.empty()) valuesError(key, text, "an empty value");
        values.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

SetValues parseSet(const std::string& argument) {
    // Only the first '=' splits the argument; later ones stay part of the values.
    const std::size_t eq = argument.find('=');
    if (eq == std::string::npos) throw RunError("--set " + argument + ": expected KEY=VALUES");
    SetValues s;
    s.key = strip(argument.substr(0, eq));
    if (s.key.empty()) throw RunError("--set " + argument + ": no KEY before '='");
    s.values = parseValues(s.key, argument.substr(eq + 1));
    return s;
}

// With no sets at all the size stays 1: a single run that sets nothing.
Grid::Grid(std::vector<SetValues> sets) : sets_(std::move(sets)) {
    std::set<std::string> seen;
    // Loops over the member because the parameter has already been moved from.
    for (const SetValues& s : sets_) {
        if (!seen.insert(s.key).second) throw RunError("--set " + s.key + " is given twice");
        // Dividing the limit tests the product before it is formed, so size_ cannot overflow: 400
        // runs times 300 values fails as 400 > 333. The empty test must come first, since it keeps
        // a zero divisor out of this line and out of indices.
        if (s.values.empty() || size_ > kMaxRuns / s.values.size())
            throw RunError("the sweep has more than " + std::to_string(kMaxRuns) + " runs");
        size_ *= s.values.size();
    }
}

// Reads `i` as a number with mixed digits, the last set being the lowest. With sets of 2 and 3
// values, run 4 gives 4 % 3 = 1 for the last and 4 / 3 = 1 for the first.
std::vector<std::size_t> Grid::indices(std::size_t i) const {
    std::vector<std::size_t> idx(sets_.size());
    for (std::size_t k = sets_.size(); k-- > 0;) {
        idx[k] = i % sets_[k].values.size();
        i /= sets_[k].values.size();
    }
    return idx;
}

std::vector<std::string> Grid::values(std::size_t i) const {
    const std::vector<std::size_t> idx = indices(i);
    std::vector<std::string> v;
    for (std::size_t k = 0; k < sets_.size(); ++k) v.push_back(sets_[k].values[idx[k]]);
    return v;
}

std::string Grid::folderName(std::size_t i) const {
    std::string n = std::to_string(i + 1);
    // Needs i < size(), so that the number is no longer than the size's text and the unsigned
    // difference cannot wrap. In a grid of 12 runs, run 4 becomes "05".
    n.insert(0, std::to_string(size_).size() - n.size(), '0');
    const std::vector<std::string> v = values(i);
    for (std::size_t k = 0; k < sets_.size(); ++k) n += "-" + sets_[k].key + "=" + v[k];
    // Bytes from 0x80 up are kept so that UTF-8 letters stay whole. Two values may turn into the
    // same text here, but the leading number still keeps the folder names apart.
    for (char& c : n) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool keep = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          c == '.' || c == '-' || c == '+' || c == '=' || c == '_' || c == ',' || u >= 0x80;
        if (!keep) c = '_';
    }
    return n;
}

}  // namespace horn::sweep
